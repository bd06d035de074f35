/*
 * Defines the program's fixed table layout and turns it into create statements for SQLite or
 * PostgreSQL. buildSchema describes each table with its name, whether the program owns it, its
 * columns, a list of column names and its indexes, using the one-letter helpers. schema() builds
 * that list once, and findTable and TableDef::column return pointers into it.
 * createSchemaStatements walks the list, maps each column type per engine and puts owned tables
 * under al3data. It then adds the extra unique indexes, the policy-number substring structures and
 * their triggers, the client match statements, the seed rows and, on SQLite only, the lock table.
 * In BesideExisting mode every create that allows it gets "if not exists", and rows already stored
 * are backfilled into the new structures.
 */
#include "store/Schema.h"

#include "store/ClientMatchIndex.h"
#include "store/SqlLiterals.h"

namespace al3 {

namespace {

// Each one-letter helper pairs a column name with exactly one ColumnType. Only C takes a width.
ColumnDef I(const char *n)
{
    return {QLatin1String(n), ColumnType::Integer};
}
ColumnDef A(const char *n)
{
    return {QLatin1String(n), ColumnType::AutoInc};
}
// A width of 0, the default, makes columnType emit plain text instead of varchar(n).
ColumnDef C(const char *n, int w = 0)
{
    return {QLatin1String(n), ColumnType::Character, w};
}
ColumnDef M(const char *n)
{
    return {QLatin1String(n), ColumnType::Memo};
}
ColumnDef L(const char *n)
{
    return {QLatin1String(n), ColumnType::Logical};
}
ColumnDef D(const char *n)
{
    return {QLatin1String(n), ColumnType::Date};
}
ColumnDef F(const char *n)
{
    return {QLatin1String(n), ColumnType::Double};
}
// The expression is pasted verbatim between the parentheses of "create index". It may list several
// columns or be an expression, and reserved words in it must be quoted by hand.
IndexDef X(const char *n, const char *e)
{
    return {QLatin1String(n), QLatin1String(e)};
}
// The program's own numbers (sessions, transactions, groups) are drawn from
// counters; a unique index turns a counter fault into an error at once.
IndexDef U(const char *n, const char *e)
{
    return {QLatin1String(n), QLatin1String(e), true};
}

// The order of this list is the order of the create statements. Owned tables (second field true)
// are created under al3data; the others keep their bare names.
std::vector<TableDef> buildSchema()
{
    std::vector<TableDef> t;
    // No listed columns and no indexes. This table holds the single counter row that
    // createSchemaStatements inserts only when the table is empty.
    t.push_back({QStringLiteral("al3settings"),
                 true,
                 {I("session_id"), I("transaction_id"), I("group_id"), C("ivans_path", 255), L("auto_download"),
                  L("use_carrier_rights"), L("use_directory_rights")},
                 {},
                 {}});
    // The unique index makes a second session with a reused number fail at insert time.
    t.push_back({QStringLiteral("al3sessions"),
                 true,
                 {I("session_id"), I("import_by"), D("session_date"), M("session_files")},
                 {QStringLiteral("session_id")},
                 {U("al3sessions_id", "session_id")}});
    // Every imported download file, written in the transaction that stores its
    // rows: a file whose content a live session holds is not imported again.
    t.push_back({QStringLiteral("al3files"),
                 true,
                 {C("file_hash", 64), C("file_name", 255), F("file_size"), I("session_id"), I("transactions"),
                  D("import_date")},
                 {QStringLiteral("file_hash"), QStringLiteral("session_id")},
                 {X("al3files_hash", "file_hash"), X("al3files_session", "session_id")}});
    // The AutoInc id carries its own primary key through columnType, so no separate index is
    // listed for it.
    t.push_back({QStringLiteral("al3paths"),
                 true,
                 {A("id"), C("path", 255), C("path_description", 100)},
                 {QStringLiteral("id")},
                 {}});
    // A unique index over (user_id, link_type, link_id) is added later, after the loop in
    // createSchemaStatements.
    t.push_back({QStringLiteral("al3rights"),
                 true,
                 {A("id"), I("user_id"), I("link_id"), I("link_type")},
                 {QStringLiteral("id")},
                 {X("al3rights_user", "user_id, link_type")}});
    // In the index expressions below "current" is quoted by hand. Column names are quoted
    // automatically only in create table, while index expressions are used verbatim.
    t.push_back({QStringLiteral("al3transactions"),
                 true,
                 {I("transaction_id"),
                  C("message_address", 18),
                  C("line", 5),
                  C("type", 1),
                  C("transaction_type", 3),
                  I("import_by"),
                  I("path_id"),
                  I("session_id"),
                  D("import_date"),
                  D("transaction_date"),
                  D("transaction_effective_date"),
                  L("assigned"),
                  L("active"),
                  L("current"),
                  M("al3_line"),
                  L("sync_flag"),
                  C("keyfield_search", 120),
                  C("company_insured_id", 30),
                  C("agency_insured_id", 30),
                  C("naic", 6),
                  C("policy_number", 25),
                  C("policy_number_masked", 25),
                  C("policy_number_raw", 25),
                  C("lob_code", 5),
                  C("lob_subcode", 4),
                  F("premium"),
                  F("premium_quoted"),
                  F("premium_commission"),
                  C("npn", 9),
                  D("origin_date"),
                  D("period_start_date"),
                  D("period_end_date"),
                  C("termination_reason", 2),
                  C("special_id", 9),
                  I("assigned_to")},
                 {QStringLiteral("transaction_id")},
                 {U("al3transactions_id", "transaction_id"), X("al3transactions_session", "session_id"),
                  X("al3transactions_naic", "naic"), X("al3transactions_keyfield", "keyfield_search"),
                  X("al3transactions_open", "\"current\", assigned"),
                  // The report's sort columns with the id that ends its order: its first
                  // page is read in order from one of these, in either direction. The
                  // type and line ones also list the values stored, one step each.
                  X("al3transactions_policy_order", "policy_number, transaction_id"),
                  X("al3transactions_imported_order", "import_date, transaction_id"),
                  X("al3transactions_date_order", "transaction_date, transaction_id"),
                  X("al3transactions_effective_order", "transaction_effective_date, transaction_id"),
                  X("al3transactions_type_order", "transaction_type, transaction_id"),
                  X("al3transactions_line_order", "line, transaction_id"),
                  X("al3transactions_history", "policy_number, transaction_effective_date, transaction_type"),
                  X("al3transactions_insured", "company_insured_id, message_address")}});
    // "group" is quoted in the index expression for the same reason as "current": the name is an
    // SQL keyword and the expression is not quoted for it.
    t.push_back({QStringLiteral("al3groups"),
                 true,
                 {I("transaction_id"), I("group_id"), C("message_address", 18), C("group", 4), C("table", 1),
                  I("level"), I("iteration"), C("parent_group", 4), C("parent_table", 1), I("parent_level"),
                  I("parent_iteration"), M("al3_line")},
                 {QStringLiteral("group_id")},
                 {U("al3groups_id", "group_id"), X("al3groups_transaction", "transaction_id, \"group\"")}});
    // No unique index here, so the same (al3group, element) pair can be stored more than once.
    t.push_back({QStringLiteral("elements"),
                 true,
                 {C("header1", 10),
                  I("header2"),
                  C("header3", 10),
                  C("referenceid", 10),
                  I("standardnumber"),
                  I("version"),
                  C("revision", 10),
                  C("al3group", 10),
                  I("element"),
                  I("al3length"),
                  C("class", 10),
                  C("datatype", 10),
                  C("presence", 10),
                  M("description"),
                  I("start"),
                  I("groupversionnum"),
                  C("reservedforfutureuse", 10),
                  C("groupelement", 10),
                  D("effectivedate"),
                  D("expirationdate"),
                  I("stdconcat"),
                  C("groupandlength", 10),
                  C("groupandgroupversionnum", 10),
                  C("concat1", 30)},
                 {QStringLiteral("al3group"), QStringLiteral("element")},
                 {X("elements_element", "element"), X("elements_al3length", "al3length"), X("elements_start", "start"),
                  X("elements_al3group", "al3group"), X("elements_referenceid", "referenceid"),
                  X("al3groupandelement", "al3group, element")}});
    // The two-column index serves lookups by reference id and value. The second index serves
    // lookups by value alone.
    t.push_back({QStringLiteral("ddt"),
                 true,
                 {C("al3referenceid", 10), C("al3codevalue", 20), C("al3codedescription", 200), C("kav_code", 30)},
                 {QStringLiteral("al3referenceid"), QStringLiteral("al3codevalue")},
                 {X("ddt_code", "al3referenceid, al3codevalue"), X("ddt_value", "al3codevalue")}});
    // The unique index over all three columns is added after the loop in createSchemaStatements.
    t.push_back({QStringLiteral("al3codedefs"),
                 true,
                 {C("naic_code", 6), C("al3_code", 20), C("carrier_code", 100)},
                 {QStringLiteral("naic_code"), QStringLiteral("al3_code")},
                 {X("al3codedefs_code", "naic_code, al3_code")}});
    // This table is not owned, so it is created and indexed under its bare name. The last index is
    // on an expression, and a query uses it only if it repeats coalesce(upper(keyfield), '')
    // exactly.
    t.push_back({QStringLiteral("cinfo"),
                 false,
                 {I("id"),
                  I("groupid"),
                  C("keyfield", 50),
                  L("line"),
                  C("company", 50),
                  C("prefix", 5),
                  C("lastname", 20),
                  C("firstname", 20),
                  C("mi", 1),
                  C("sufix", 5),
                  C("address1", 35),
                  C("address2", 35),
                  C("city", 30),
                  C("state", 2),
                  C("zip", 9),
                  C("country", 30),
                  C("homephone", 10),
                  C("workphone1", 10),
                  C("workext1", 10),
                  C("workphone2", 10),
                  C("workext2", 10),
                  C("faxphone", 10),
                  C("mobilephone", 10),
                  C("otherphone", 10),
                  C("email", 100),
                  C("web", 100),
                  C("comment1", 60),
                  C("comment2", 60),
                  C("salutation", 60),
                  C("status1", 10),
                  C("status2", 10),
                  C("status3", 10),
                  C("status4", 10),
                  C("status5", 10),
                  C("status6", 10),
                  C("agentcode", 30),
                  L("active"),
                  L("warning"),
                  L("mailto"),
                  D("clientsince"),
                  I("userid"),
                  I("entryid"),
                  D("entrydate"),
                  I("changeid"),
                  D("changedate"),
                  C("specialid", 50),
                  C("relationship", 20),
                  L("primary"),
                  I("linkto"),
                  C("title", 40),
                  C("ssn", 9),
                  D("dob"),
                  D("anvdate"),
                  I("gender"),
                  C("dlno", 30),
                  D("dlissued"),
                  D("dlexpired"),
                  C("employer", 50),
                  I("yearsofemp"),
                  C("refby", 50),
                  C("preins1", 50),
                  C("preins2", 50),
                  C("preins3", 50),
                  L("ira"),
                  M("note"),
                  C("county", 25),
                  C("fidn", 9),
                  C("sic", 9)},
                 {QStringLiteral("id")},
                 {X("cinfo_id", "id"), X("cinfo_groupid", "groupid"), X("cinfo_keyfield", "keyfield"),
                  X("cinfo_contact", "groupid, keyfield"), X("cinfo_lastname", "lastname"),
                  X("cinfo_company", "company"), X("cinfo_zip", "zip"), X("cinfo_homephone", "homephone"),
                  // the client list's name order and type-ahead search
                  X("cinfo_keyfield_upper", "coalesce(upper(keyfield), ''), id")}});
    // The trim(al3id) index serves only queries that compare trim(al3id). Exact comparisons use
    // al3id directly.
    t.push_back(
        {QStringLiteral("cpolicy"),
         false,
         {A("id"),       I("groupid"),       C("policyno", 30),   C("company", 60), C("type", 30), L("active"),
          F("premium"),  F("quotedpremium"), D("periodstart"),    D("periodend"),   D("termdate"), C("termreason", 100),
          C("naic", 6),  C("al3id", 25),     C("al3company", 18), C("al3line", 5),  I("entryid"),  D("entrydate"),
          I("changeid"), D("changedate"),    L("haspending")},
         {QStringLiteral("id")},
         {X("cpolicy_groupid", "groupid, periodend"), X("cpolicy_al3id", "trim(al3id)"),
          X("cpolicy_al3id_exact", "al3id"), X("cpolicy_naic", "naic")}});
    t.push_back({QStringLiteral("naiccodes"),
                 false,
                 {C("naic_code", 6), C("al3_company_name", 60), C("kav_company_name", 60), C("policy_mask", 25),
                  C("base_policy_mask", 25), I("remove_last"), I("umbrella_id")},
                 {QStringLiteral("naic_code")},
                 {X("naiccodes_code", "naic_code")}});
    t.push_back({QStringLiteral("carrierumbrellas"),
                 false,
                 {I("id"), C("kav_umbrella_name", 60), C("message_address", 18)},
                 {QStringLiteral("id")},
                 {X("carrierumbrellas_name", "kav_umbrella_name"), X("carrierumbrellas_address", "message_address")}});
    t.push_back({QStringLiteral("codes"),
                 false,
                 {I("groupid"), C("code", 60)},
                 {QStringLiteral("groupid"), QStringLiteral("code")},
                 {X("codes_code", "code"), X("codes_group", "groupid, code")}});
    t.push_back({QStringLiteral("users"),
                 false,
                 {I("id"), C("keyfield", 60), C("loginname", 30), C("password", 60)},
                 {QStringLiteral("id")},
                 {X("users_login", "loginname")}});
    // A single id column. createSchemaStatements seeds it with one row, id 0, when it is empty.
    t.push_back({QStringLiteral("data"), false, {I("id")}, {}, {}});
    // The Assign window's candidates in their order, read a part at a time from
    // the index alone: the key after the last row read starts the next part.
    for (TableDef &table : t)
        if (table.name == QLatin1String("al3transactions"))
            table.indexes.push_back(X("al3transactions_candidates",
                                      "\"current\", assigned, coalesce(keyfield_search, ''), "
                                      "coalesce(policy_number, ''), transaction_id, naic"));
    // The vector is returned by value and kept for the program's lifetime by the static in
    // schema().
    return t;
}

// Each ColumnType maps to one type name per engine. AutoInc declares the primary key inline:
// serial on PostgreSQL, and on SQLite an alias of the rowid.
QString columnType(const ColumnDef &c, Engine engine)
{
    const bool pg = engine == Engine::Postgres;
    switch (c.type) {
    case ColumnType::Integer:
        return QStringLiteral("integer");
    case ColumnType::AutoInc:
        return pg ? QStringLiteral("serial primary key") : QStringLiteral("integer primary key autoincrement");
    case ColumnType::Character:
        // For example, a width of 18 gives varchar(18) and a width of 0 gives text.
        return c.width > 0 ? QStringLiteral("varchar(%1)").arg(c.width) : QStringLiteral("text");
    case ColumnType::Memo:
        return QStringLiteral("text");
    case ColumnType::Logical:
        return QStringLiteral("boolean");
    case ColumnType::Date:
        return QStringLiteral("date");
    case ColumnType::Double:
        return pg ? QStringLiteral("double precision") : QStringLiteral("double");
    }
    // Reached only by a value outside the enum. It yields an empty type, so the column is declared
    // without one.
    return {};
}

QString qualified(const TableDef &t, const QString &name)
{
    // Gives the al3data.name form used in create table for owned tables and in the SQLite index
    // names.
    return t.own ? QStringLiteral("al3data.") + name : name;
}

// The first text after every text that starts with `prefix`, in code point
// order; empty when there is none to give.
QString prefixUpperBound(const QString &prefix)
{
    // Works on code points rather than UTF-16 units, so a character outside the basic plane counts
    // as one step. For example, "AB" becomes "AC".
    QList<uint> points = prefix.toUcs4();
    // An empty prefix matches everything, so there is no upper bound to give.
    if (points.isEmpty())
        return {};
    uint &last = points.last();
    // The step after 0xD7FF would land in the surrogate range, which holds no characters, so it
    // jumps to 0xE000. A last code point of 0xFFFF or 0x10FFFF returns empty, and callers then
    // leave the range open above.
    if (last == 0xD7FF)
        last = 0xE000;
    else if (last < 0x10FFFF && last != 0xFFFF)
        ++last;
    else
        return {};
    // uint and char32_t have the same width here, so the code point list is read in place as
    // UTF-32.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
}

// "select <id>, <suffix> from <rows>, <its positions>": one row for every
// suffix of the trimmed number, upper-cased, the way the suffix tables hold them.
QString suffixRowsSelect(const QString &id, const QString &number, const QString &rows)
{
    // Positions run from 1 to the trimmed length. A null number gives a null length, coalesce
    // turns it into 0, and generate_series(1, 0) then yields no rows.
    const QString positions = QStringLiteral("generate_series(1, coalesce(length(btrim(%1)), 0)) i").arg(number);
    // For example, " ab1 " trims to "ab1" and gives the rows "AB1", "B1" and "1". With no rows
    // source, the positions alone form the from clause, as in a row trigger where new is in scope.
    return QStringLiteral("select %1, upper(substr(btrim(%2), i)) from %3")
        .arg(id, number, rows.isEmpty() ? positions : rows + QStringLiteral(", ") + positions);
}

// The stored transactions' policy numbers get the same kind of substring
// structure as the policies, so that the report's "contains" part is an index
// lookup on a million transactions. Imports, deletes and updates keep it in step
// once per statement on PostgreSQL, through the statement's transition tables.
void appendTransactionPolicySearch(QStringList &out, Engine engine, bool beside)
{
    // BesideExisting adds "if not exists" and backfills transactions that are already stored.
    const QString ifMissing = beside ? QStringLiteral("if not exists ") : QString();
    // SQLite triggers in an attached database may only name tables of that same database, and
    // without its schema. So the trigger names carry al3data and their bodies do not.
    if (engine == Engine::Sqlite) {
        out << QStringLiteral("create virtual table %1al3data.al3transactions_policy_fts using fts5(policy_number, "
                              "tokenize='trigram')")
                   .arg(ifMissing);
        // Adds only the rows the full-text table lacks, keyed by transaction_id as the rowid, so
        // running this again adds nothing twice.
        if (beside)
            out << QStringLiteral("insert into al3data.al3transactions_policy_fts(rowid, policy_number) select "
                                  "transaction_id, policy_number from al3data.al3transactions where transaction_id "
                                  "not in (select rowid from al3data.al3transactions_policy_fts)");
        out << QStringLiteral("create trigger %1al3data.al3transactions_policy_fts_insert after insert on "
                              "al3transactions begin insert into al3transactions_policy_fts(rowid, policy_number) "
                              "values (new.transaction_id, new.policy_number); end")
                   .arg(ifMissing);
        out << QStringLiteral("create trigger %1al3data.al3transactions_policy_fts_delete after delete on "
                              "al3transactions begin delete from al3transactions_policy_fts where "
                              "rowid=old.transaction_id; end")
                   .arg(ifMissing);
        // "is not" treats nulls as comparable values, so a change from null to a number also
        // redoes the row. Updates to other columns leave the full-text row alone.
        out << QStringLiteral("create trigger %1al3data.al3transactions_policy_fts_update after update of "
                              "transaction_id, policy_number on al3transactions when old.policy_number is not "
                              "new.policy_number or old.transaction_id is not new.transaction_id begin delete from "
                              "al3transactions_policy_fts where rowid=old.transaction_id; insert into "
                              "al3transactions_policy_fts(rowid, policy_number) values (new.transaction_id, "
                              "new.policy_number); end")
                   .arg(ifMissing);
        return;
    }
    // Reads n.transaction_id and n.policy_number from whichever rows source it is given: the added
    // rows, the joined changed rows, or the whole table.
    const auto suffixesOf = [](const QString &rows) {
        return suffixRowsSelect(QStringLiteral("n.transaction_id"), QStringLiteral("n.policy_number"), rows);
    };
    // ucs_basic compares by code point, the same order prefixUpperBound steps in. So "suffix >= X
    // and < bound" selects exactly the suffixes that begin with X.
    out << QStringLiteral("create table %1al3data.al3transactions_policy_suffixes (transaction_id integer not null, "
                          "suffix text collate ucs_basic not null)")
               .arg(ifMissing);
    out << QStringLiteral("create index %1al3transactions_policy_suffixes_suffix on "
                          "al3data.al3transactions_policy_suffixes (suffix)")
               .arg(ifMissing);
    out << QStringLiteral("create index %1al3transactions_policy_suffixes_transaction on "
                          "al3data.al3transactions_policy_suffixes (transaction_id)")
               .arg(ifMissing);
    // A statement-level trigger function reads the added transition table and inserts the suffixes
    // of every new row in one insert. An after trigger's return value is ignored, hence null.
    out << QStringLiteral("create or replace function al3data.al3transactions_suffixes_added() returns trigger "
                          "language plpgsql as $$ begin insert into al3data.al3transactions_policy_suffixes "
                          "(transaction_id, suffix) %1; return null; end $$")
               .arg(suffixesOf(QStringLiteral("added n")));
    // Removes every suffix row of each deleted transaction in one statement.
    out << QStringLiteral("create or replace function al3data.al3transactions_suffixes_removed() returns trigger "
                          "language plpgsql as $$ begin delete from al3data.al3transactions_policy_suffixes s using "
                          "removed o where s.transaction_id = o.transaction_id; return null; end $$");
    // Updates keep the transaction id; only rows whose number changed are redone.
    const QString changedRows = QStringLiteral(
        "before_rows o join after_rows n on o.transaction_id = n.transaction_id and o.policy_number is distinct "
        "from n.policy_number");
    // Deletes the old suffixes of each changed row, then inserts the new ones from the same join,
    // so rows whose policy number did not change are not touched.
    out << QStringLiteral("create or replace function al3data.al3transactions_suffixes_changed() returns trigger "
                          "language plpgsql as $$ begin delete from al3data.al3transactions_policy_suffixes s using "
                          "%1 where s.transaction_id = o.transaction_id; insert into "
                          "al3data.al3transactions_policy_suffixes (transaction_id, suffix) %2; return null; end $$")
               .arg(changedRows, suffixesOf(changedRows));
    // Here the triggers are created without "if not exists", so the existing ones are dropped
    // first so the statements can run again. The backfill runs while no trigger is attached.
    if (beside) {
        for (const char *name :
             {"al3transactions_suffixes_added", "al3transactions_suffixes_removed", "al3transactions_suffixes_changed"})
            out << QStringLiteral("drop trigger if exists %1 on al3data.al3transactions").arg(QLatin1String(name));
        // The transactions already stored, once: one with suffix rows has been done.
        out << QStringLiteral("insert into al3data.al3transactions_policy_suffixes (transaction_id, suffix) %1 "
                              "where not exists (select 1 from al3data.al3transactions_policy_suffixes s "
                              "where s.transaction_id = n.transaction_id)")
                   .arg(suffixesOf(QStringLiteral("al3data.al3transactions n")));
    }
    // All three triggers run once per statement. A large import therefore adds suffixes in one
    // insert rather than one call per row.
    out << QStringLiteral("create trigger al3transactions_suffixes_added after insert on al3data.al3transactions "
                          "referencing new table as added for each statement "
                          "execute function al3data.al3transactions_suffixes_added()");
    out << QStringLiteral("create trigger al3transactions_suffixes_removed after delete on al3data.al3transactions "
                          "referencing old table as removed for each statement "
                          "execute function al3data.al3transactions_suffixes_removed()");
    out << QStringLiteral("create trigger al3transactions_suffixes_changed after update on al3data.al3transactions "
                          "referencing old table as before_rows new table as after_rows for each statement "
                          "execute function al3data.al3transactions_suffixes_changed()");
}

} // namespace

// Returns SQL text with the number quoted inline, or empty when the PostgreSQL path has nothing to
// search with. An empty result has to be handled as "no candidate query".
QString policynoContainsCandidates(Engine engine, const QString &number)
{
    if (engine == Engine::Sqlite)
        return QStringLiteral("select rowid from cpolicy_policyno_fts where policyno like ") +
               quoteSql(QLatin1Char('%') + number + QLatin1Char('%'));
    // PostgreSQL: the suffixes that start with the number.
    const QString prefix = number.toUpper();
    // An empty number, or one holding a like wildcard or backslash, gives no query on PostgreSQL.
    if (prefix.isEmpty() || prefix.contains(QLatin1Char('%')) || prefix.contains(QLatin1Char('_')) ||
        prefix.contains(QLatin1Char('\\')))
        return {};
    // For example, "ab" becomes "AB" and the range suffix >= 'AB' and < 'AC', which is every
    // suffix starting with AB.
    QString select =
        QStringLiteral("select policy_id from al3data\\policyno_suffixes where suffix >= ") + quoteSql(prefix);
    if (const QString bound = prefixUpperBound(prefix); !bound.isEmpty())
        select += QStringLiteral(" and suffix < ") + quoteSql(bound);
    return select;
}

// Returns a statement with placeholders and its bound values, or an empty BoundSelect when no
// narrowing query is built.
BoundSelect transactionPolicyContainsCandidates(Engine engine, const QString &part)
{
    // Under three characters neither structure narrows much; wildcards would
    // need an escape clause the full-text table does not take.
    if (part.size() < 3 || part.contains(QLatin1Char('%')) || part.contains(QLatin1Char('_')) ||
        part.contains(QLatin1Char('\\')))
        return {};
    // SQLite matches '%part%' against the trigram full-text table. Its rowid is the transaction_id
    // written by the triggers.
    if (engine == Engine::Sqlite)
        return {QStringLiteral("select rowid from al3data.al3transactions_policy_fts where policy_number like ?"),
                {QLatin1Char('%') + part + QLatin1Char('%')}};
    // The suffixes are stored upper-cased, so the prefix is upper-cased to match. The bound, when
    // there is one, becomes the second value.
    const QString prefix = part.toUpper();
    BoundSelect select{QStringLiteral("select s.transaction_id from al3data\\al3transactions_policy_suffixes s "
                                      "where s.suffix >= ?"),
                       {prefix}};
    if (const QString bound = prefixUpperBound(prefix); !bound.isEmpty()) {
        select.sql += QStringLiteral(" and s.suffix < ?");
        select.values << bound;
    }
    return select;
}

QString TableDef::sqlName() const
{
    return own ? QStringLiteral("al3data\\") + name : name;
}

// Compares names case-insensitively and returns the first match. The pointer stays valid as long
// as this TableDef lives, which for schema() entries is the whole run.
const ColumnDef *TableDef::column(const QString &columnName) const
{
    for (const auto &c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const std::vector<TableDef> &schema()
{
    // A function-local static is built once on first call, and its initialisation is thread-safe
    // under C++11.
    static const std::vector<TableDef> schema = buildSchema();
    return schema;
}

// Accepts a bare name, a schema-qualified name or a file path, and returns the table definition or
// null.
const TableDef *findTable(const QString &name)
{
    QString bare = name.trimmed().toLower();
    bare.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The extension is cut before the dot split below, so ".adt" is not taken for a schema
    // separator. For example, " C:\Data\CPOLICY.ADT " becomes "c:/data/cpolicy", then "cpolicy".
    if (bare.endsWith(QLatin1String(".adt")))
        bare.chop(4);
    if (const qsizetype slash = bare.lastIndexOf(QLatin1Char('/')); slash >= 0)
        bare = bare.mid(slash + 1);
    if (const qsizetype dot = bare.lastIndexOf(QLatin1Char('.')); dot >= 0)
        bare = bare.mid(dot + 1);
    // An exact match after lower-casing. This works because every name in buildSchema is lower
    // case.
    for (const auto &t : schema())
        if (t.name == bare)
            return &t;
    return nullptr;
}

// Returns the statements in the order they must run: schema, tables with their indexes, extra
// unique indexes, search structures and triggers, seed rows, then the lock table.
QStringList createSchemaStatements(Engine engine, SchemaMode mode)
{
    const bool pg = engine == Engine::Postgres;
    const bool beside = mode == SchemaMode::BesideExisting;
    // In fresh mode this is empty, so running the statements again fails on objects that already
    // exist.
    const QString ifMissing = beside ? QStringLiteral("if not exists ") : QString();
    QStringList out;
    if (pg) {
        // Only PostgreSQL creates the schema. On SQLite al3data is reached as an attached
        // database.
        out << QStringLiteral("create schema if not exists al3data");
    }
    for (const auto &t : schema()) {
        QStringList cols;
        for (const auto &c : t.columns)
            cols << QLatin1Char('"') + c.name + QStringLiteral("\" ") + columnType(c, engine);
        out << QStringLiteral("create table %1%2 (%3)")
                   .arg(ifMissing, qualified(t, t.name), cols.join(QStringLiteral(", ")));
        for (const auto &ix : t.indexes) {
            // SQLite names an attached database's index as schema.index, and the
            // table without the schema; PostgreSQL puts the index beside its table.
            const QString indexName = pg ? ix.name : qualified(t, ix.name);
            const QString tableName = pg ? qualified(t, t.name) : t.name;
            out << QStringLiteral("create %1index %2%3 on %4 (%5)")
                       .arg(ix.unique ? QStringLiteral("unique ") : QString(), ifMissing, indexName, tableName,
                            ix.expression);
        }
    }
    // A right is granted once: two workstations adding it at once store one row.
    out << (pg ? QStringLiteral(
                     "create unique index %1al3rights_unique on al3data.al3rights (user_id, link_type, link_id)")
               : QStringLiteral(
                     "create unique index %1al3data.al3rights_unique on al3rights (user_id, link_type, link_id)"))
               .arg(ifMissing);
    // A carrier's code translation is its carrier, AL3 code and carrier code:
    // edits and deletes find it by them, and it is stored once.
    out << (pg ? QStringLiteral("create unique index %1al3codedefs_unique on al3data.al3codedefs (naic_code, al3_code, "
                                "carrier_code)")
               : QStringLiteral("create unique index %1al3data.al3codedefs_unique on al3codedefs (naic_code, al3_code, "
                                "carrier_code)"))
               .arg(ifMissing);
    // Substring matches on policy numbers stay fast on large policy tables.
    if (pg) {
        // Every suffix of every trimmed policy number, upper-cased, in byte order:
        // "contains X" becomes a range scan for the suffixes that start with X,
        // whose cost does not grow with the number of policies (a trigram scan's
        // does, with the lists of the common trigrams).
        out << QStringLiteral("create table %1al3data.policyno_suffixes (policy_id integer not null, "
                              "suffix text collate ucs_basic not null)")
                   .arg(ifMissing);
        // The suffix index serves the range scans built by policynoContainsCandidates. The
        // policy_id index serves the trigger's deletes by old.id.
        out << QStringLiteral("create index %1policyno_suffixes_suffix on al3data.policyno_suffixes (suffix)")
                   .arg(ifMissing);
        out << QStringLiteral("create index %1policyno_suffixes_policy on al3data.policyno_suffixes (policy_id)")
                   .arg(ifMissing);
        // A row trigger function. On update or delete it removes old.id's suffixes, and on insert
        // or update it adds new.id's, so an update redoes the row in full.
        out << QStringLiteral(
                   "create or replace function al3data.cpolicy_suffixes_sync() returns trigger language plpgsql as $$ "
                   "begin "
                   "if tg_op in ('UPDATE', 'DELETE') then delete from al3data.policyno_suffixes where policy_id = "
                   "old.id; "
                   "end if; "
                   "if tg_op in ('INSERT', 'UPDATE') then insert into al3data.policyno_suffixes(policy_id, suffix) "
                   "%1; end if; return null; end $$")
                   .arg(suffixRowsSelect(QStringLiteral("new.id"), QStringLiteral("new.policyno"), QString()));
        // The trigger is created without "if not exists", so it is dropped first. Running this
        // again is then possible, and the backfill runs with no trigger attached.
        if (beside) {
            // The policies the agency already has, once: a policy with suffix rows has been done.
            out << QStringLiteral("drop trigger if exists cpolicy_suffixes_sync on cpolicy");
            out << QStringLiteral("drop trigger if exists cpolicy_suffixes_change on cpolicy");
            // cpolicy is not owned, so it is named bare. Policies that already have suffix rows
            // are skipped.
            out << QStringLiteral("insert into al3data.policyno_suffixes(policy_id, suffix) %1 "
                                  "where not exists (select 1 from al3data.policyno_suffixes s where s.policy_id = "
                                  "c.id)")
                       .arg(suffixRowsSelect(QStringLiteral("c.id"), QStringLiteral("c.policyno"),
                                             QStringLiteral("cpolicy c")));
        }
        // Fires for each row, unlike the transaction triggers.
        out << QStringLiteral("create trigger cpolicy_suffixes_sync after insert or delete on cpolicy for each row "
                              "execute function al3data.cpolicy_suffixes_sync()");
        // Edits to other cpolicy columns do not rewrite suffixes. "is distinct from" counts a
        // change to or from null.
        out << QStringLiteral("create trigger cpolicy_suffixes_change after update of id, policyno on cpolicy "
                              "for each row when (old.policyno is distinct from new.policyno or old.id <> new.id) "
                              "execute function al3data.cpolicy_suffixes_sync()");
    } else {
        // SQLite has no index for "like '%...%'": a trigram full-text table holds
        // every policy number under the policy's id, kept in step by triggers.
        out << QStringLiteral("create virtual table %1cpolicy_policyno_fts using fts5(policyno, tokenize='trigram')")
                   .arg(ifMissing);
        // Backfills only the policies missing from the full-text table, under their id as the
        // rowid.
        if (beside)
            out << QStringLiteral("insert into cpolicy_policyno_fts(rowid, policyno) select id, policyno from cpolicy "
                                  "where id not in (select rowid from cpolicy_policyno_fts)");
        // The full-text table sits beside cpolicy, unqualified, so these triggers name it without
        // a schema.
        out << QStringLiteral("create trigger %1cpolicy_policyno_fts_insert after insert on cpolicy begin "
                              "insert into cpolicy_policyno_fts(rowid, policyno) values (new.id, new.policyno); end")
                   .arg(ifMissing);
        out << QStringLiteral("create trigger %1cpolicy_policyno_fts_delete after delete on cpolicy begin "
                              "delete from cpolicy_policyno_fts where rowid=old.id; end")
                   .arg(ifMissing);
        out << QStringLiteral("create trigger %1cpolicy_policyno_fts_update after update of id, policyno on cpolicy "
                              "when old.policyno is not new.policyno or old.id <> new.id "
                              "begin delete from cpolicy_policyno_fts where rowid=old.id; "
                              "insert into cpolicy_policyno_fts(rowid, policyno) values (new.id, new.policyno); end")
                   .arg(ifMissing);
    }
    // Runs after al3transactions exists, since its triggers and backfill read that table.
    appendTransactionPolicySearch(out, engine, beside);
    // Clients found again by name, address and phone.
    out << ClientMatchIndex::createStatements(engine, beside);
    // The counter row and the host's one-row table: written only when empty.
    out << QStringLiteral("insert into al3data.al3settings (session_id, transaction_id, group_id, ivans_path, "
                          "auto_download, use_carrier_rights, use_directory_rights) select 0, 0, 0, '', false, "
                          "false, false where not exists (select 1 from al3data.al3settings)");
    // The insert happens only when data is empty, so running in BesideExisting mode keeps a single
    // row with id 0.
    out << QStringLiteral("insert into data (id) select 0 where not exists (select 1 from data)");
    if (pg) {
        // Record locks on PostgreSQL are advisory locks; no table needed.
    } else {
        // lock_key is the primary key, so two workstations inserting the same key conflict and
        // only one row exists. host, pid and taken_at record enough about the owner to judge a row
        // stale.
        out << QStringLiteral("create table %1al3data.%2 (lock_key text primary key, owner text not null, "
                              "host text not null, pid integer not null, taken_at text not null)")
                   .arg(ifMissing, QLatin1String(LockTableName));
    }
    return out;
}

// Names the tables and search structures the program creates, not their indexes or triggers. What
// is listed depends on the engine.
QStringList ownStructureNames(Engine engine)
{
    QStringList names;
    for (const auto &t : schema()) {
        if (t.own)
            names << QStringLiteral("al3data.") + t.name;
    }
    // PostgreSQL puts the policy suffix table under al3data. SQLite keeps its full-text table
    // beside cpolicy, unqualified.
    names << (engine == Engine::Postgres ? QStringLiteral("al3data.policyno_suffixes")
                                         : QStringLiteral("cpolicy_policyno_fts"));
    names << (engine == Engine::Postgres ? QStringLiteral("al3data.al3transactions_policy_suffixes")
                                         : QStringLiteral("al3data.al3transactions_policy_fts"));
    names << ClientMatchIndex::structureName(engine);
    // Only SQLite has a lock table. PostgreSQL locks are advisory and need none.
    if (engine == Engine::Sqlite)
        names << QStringLiteral("al3data.") + QLatin1String(LockTableName);
    return names;
}

} // namespace al3
