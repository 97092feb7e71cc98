// The example service: a table of items, made and filled on first use (again and again
// without harm), then listed through a read-only session.
export const items = { list };

function list() {
  const writer = getSession(false);
  writer.runSql("CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
  writer.runSql("INSERT OR IGNORE INTO items (id, name) VALUES (1, 'a'), (2, 'b')");

  const result = getSession().runSql("SELECT id, name FROM items ORDER BY id");
  const rows = [];
  for (let row = result.fetchOneObject(); row; row = result.fetchOneObject()) rows.push(row);
  return rows;
}
