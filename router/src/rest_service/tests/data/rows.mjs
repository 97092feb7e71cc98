// Rows written through a read-write session and read through a read-only one.
// rows.run(operation, value)
export const rows = {
  run(operation, value) {
    switch (operation) {
      case "write": {
        const session = getSession(false);
        session.runSql("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v TEXT)");
        session.runSql("INSERT INTO t (v) VALUES (?)", [value]);
        return "written";
      }
      case "read": {
        const result = getSession().runSql("SELECT id, v FROM t ORDER BY id");
        const all = [];
        for (let row = result.fetchOneObject(); row; row = result.fetchOneObject()) all.push(row);
        return all;
      }
      case "write-read-only":
        getSession().runSql("INSERT INTO t (v) VALUES (?)", [value]);
        return "written";
      default:
        throw new Error("unknown operation " + operation);
    }
  },
};
