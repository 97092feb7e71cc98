// The script database objects as scripts use them: a Session over in-memory SQLite set as
// a global, its results, rows and their fields.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "database/tests/database_test_support.h"
#include "native_wrappers/tests/wrapper_test_support.h"
#include "objects/tests/script_objects_test_support.h"
#include "script_runner_value.h"

namespace shcore::polyglot::test {
namespace {

class binding_wrappers_script_objects : public Wrapper_fixture {
 protected:
  // The base fixture is set up first because language() and run() are used straight after it. The
  // row has a column named length on purpose, which competes with the row's own length property,
  // and a blob that starts with a zero byte.
  void SetUp() override {
    Wrapper_fixture::SetUp();
    language().set_global(
        "s", shcore::Value(std::static_pointer_cast<Object_bridge>(m_db.shared_session())));
    (void)run("var row = s.runSql(\"SELECT 7 AS id, 'x' AS length, X'00FF' AS b\").fetchOne()");
  }

  objects_test::Script_database m_db;
};

TEST_F(binding_wrappers_script_objects, RowFieldsByNamePositionAndGetField) {
  // The row's own length wins over the column of that name and gives 3, the number of columns, so
  // the column's 'x' can be reached only through getField or by position.
  EXPECT_EQ(text("row.id + ' ' + row[0] + ' ' + row.length + ' ' + row.getField('length')"),
            "7 7 3 x");
  EXPECT_EQ(text("JSON.stringify([...new Uint8Array(row.b)])"), "[0,255]");
  EXPECT_EQ(text("try { row.getField('nope'); 'read' } catch (e) { e.message }"),
            "Field nope does not exist");
}

TEST_F(binding_wrappers_script_objects, WrongArgumentsAreScriptErrors) {
  EXPECT_EQ(text("try { s.runSql(); 'ran' } catch (e) { e.message }"),
            "runSql(...) takes 1 to 2 arguments");
  EXPECT_EQ(text("try { row.getField(); 'ran' } catch (e) { e.message }"),
            "getField(...) takes 1 argument");
}

TEST_F(binding_wrappers_script_objects, AllRowsAndRowsAsObjects) {
  // The leading string turns each + into concatenation, so the values 1 and 2 show as "12", not 3.
  // The second SELECT needs no alias, since a UNION takes its column names from the first.
  EXPECT_EQ(text("const all = s.runSql('SELECT 1 AS a UNION ALL SELECT 2').fetchAll();"
                 "Array.isArray(all) + ' ' + all.length + ' ' + all[0].a + all[1].a + ' ' +"
                 "all[1].getField('a')"),
            "true 2 12 2");
  // Here the length column is an ordinary key, unlike on a row.
  EXPECT_EQ(text("JSON.stringify(s.runSql(\"SELECT 7 AS id, 'x' AS length\").fetchOneObject())"),
            "{\"id\":7,\"length\":\"x\"}");
}

TEST_F(binding_wrappers_script_objects, TheLargestUnsignedBigIntIsABigInt) {
  using Field = database_test::Canned_field;
  // SQLite integers are signed 64-bit, so 2^64-1 has to come from a canned answer.
  m_db.answer("SELECT big", database_test::canned({Field{.type = QUARN_TYPE_LONGLONG,
                                                         .flags = QUARN_UNSIGNED_FLAG,
                                                         .length = 20,
                                                         .name = "big"}},
                                                  {"18446744073709551615"}));
  // Strict equality with a BigInt literal is exact, whereas a double would have rounded the value
  // to 2^64.
  EXPECT_EQ(text("const big = s.runSql('SELECT big').fetchOne().big;"
                 "typeof big + ' ' + (big === 18446744073709551615n)"),
            "bigint true");
}

}  // namespace
}  // namespace shcore::polyglot::test
