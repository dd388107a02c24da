// Hostile records for every import format: each is refused on its own line, in the
// format's words, before anything is written, and no server text reaches the log.
#include "formatfixture.h"

#include "core/util/uStrings.h"
#include "imports/engine/uImportError.h"
#include "imports/engine/uImportMethods.h"
#include "imports/formats/uRecordChecks.h"

#include <QSet>

#include <algorithm>

namespace hostile_records_test {

using records::TFormat;
using records::TLayout;
using records::TSplit;
using testvalues::num;

// One log file per case, each method under a file type of its own.
constexpr int FirstFileType = 9801;
constexpr int FirstLogFile = 98001;

class HostileRecords : public FormatFileTest
{
protected:
    void SetUp() override
    {
        TearDown();
        int type = FirstFileType;
        for (const TPublishedImportMethod &m : PublishedImportMethods()) {
            testdb::exec("insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values ("
                         + num(type) + ", 'hostile " + num(type) + "', '"
                         + (m.Kind == TImportKind::Line ? "Line" : "File") + "', '" + m.Name + "')");
            FTypes[m.Name] = type++;
        }
        openImport();
    }
    void TearDown() override
    {
        closeImport();
        testdb::exec("delete from logdetail where logfileid >= " + num(FirstLogFile) + ";"
                     "delete from logfiles where logfileid >= " + num(FirstLogFile) + ";"
                     "delete from filetypeheader where filetypeid between " + num(FirstFileType) + " and "
                     + num(FirstFileType + 99));
    }
    // Every table a format writes, counted.
    static std::string Written()
    {
        return testdb::scalar(
            "select concat_ws('/', (select count(*) from orderheader), (select count(*) from orderline), (select count(*) "
            "from orderlinedetail), (select count(*) from poheader), (select count(*) from intakeline), (select count(*) "
            "from productmaster), (select count(*) from locations), (select count(*) from huheader), (select count(*) from "
            "hucount), (select count(*) from productboms), (select count(*) from departments), (select count(*) from "
            "producttypes), (select count(*) from items), (select count(*) from customers), (select count(*) from "
            "bincount))");
    }
    static int Width(const char *table, const char *column)
    {
        return std::stoi(testdb::scalar(std::string("select coalesce(character_maximum_length, 0) from "
                                                    "information_schema.columns where table_schema = current_schema() "
                                                    "and table_name = lower('")
                                        + table + "') and column_name = lower('" + column + "')"));
    }

    struct Case
    {
        std::string method;
        QStringList lines; // the last one is the hostile record
        std::string message, data;
    };
    // Runs the case: the hostile line is refused with the message and data, on its line
    // (a file method's file too), and nothing is written.
    void Expect(const Case &c)
    {
        const int id = FNextLog++;
        const std::string before = Written();
        logFile(id, c.lines, FTypes.at(c.method));
        run(id);
        const std::string data = c.data.empty() ? "-" : c.data.substr(0, ImportDataWidth);
        const int bad = int(c.lines.size());
        EXPECT_EQ(line(id, bad), "1012 " + c.message + " " + data) << c.method;
        if (FKinds.at(c.method) == TImportKind::File) {
            EXPECT_EQ(file(id), "1012 " + c.message + " " + data + " @" + num(bad)) << c.method;
        }
        EXPECT_EQ(Written(), before) << c.method << ": " << c.message;
        testdb::exec("delete from logdetail where logfileid = " + num(id) + "; delete from logfiles where logfileid = "
                     + num(id));
    }

    std::map<std::string, int> FTypes;
    std::map<std::string, TImportKind> FKinds = [] {
        std::map<std::string, TImportKind> kinds;
        for (const TPublishedImportMethod &m : PublishedImportMethods())
            kinds[m.Name] = m.Kind;
        return kinds;
    }();
    int FNextLog = FirstLogFile;
};

// A record of the layout: its fields as given, the others "F<n>", the type in its place.
QString Record(const TFormat &f, const TLayout &l, const std::map<int, QString> &given, int fields = 0)
{
    if (f.Split == TSplit::Fixed)
        return (l.Type.isEmpty() ? QStringLiteral("P24") : l.Type).leftJustified(40, u' ');
    int count = std::max({l.Fields, f.TypeField, l.KeyField, 1});
    for (const records::TField &field : l.Checked)
        count = std::max(count, field.N);
    if (fields > 0)
        count = fields;
    QStringList values;
    for (int n = 1; n <= count; ++n) {
        QString v = QStringLiteral("F%1").arg(n);
        for (const records::TField &field : l.Checked)
            if (field.N == n && field.Quantity)
                v = QStringLiteral("1");
        if (n == f.TypeField)
            v = l.Type;
        const auto it = given.find(n);
        if (it != given.end())
            v = it->second;
        values << v;
    }
    return values.join(f.Split == TSplit::Csv ? u',' : f.Delimiter);
}

QString KeyOf(const TFormat &f, const TLayout &l, const QString &record)
{
    if (l.KeyField > 0)
        return QString::fromLatin1(l.KeyName) + u'='
               + (f.Split == TSplit::Csv ? GetCsvField(record, l.KeyField) : GetDelimitedField(record, l.KeyField, f.Delimiter))
                     .trimmed();
    return f.TypeField > 0 ? QStringLiteral("TYPE=") + l.Type : QString();
}

// Every published method: a carriage return in a record, a field more than it reads, each
// field longer than its column, each quantity beyond its column's range.
TEST_F(HostileRecords, EveryFormatRefusesTheRecordOnItsLineBeforeAnyWrite)
{
    int cases = 0;
    QSet<QString> covered;
    for (const TPublishedImportMethod &m : PublishedImportMethods()) {
        const std::string method = m.Name;
        // Reads no record: it refuses the file as it is.
        if (method == "ProcessFileSTD_PO") {
            covered.insert(QString::fromLatin1(m.Name));
            continue;
        }
        const TFormat f = records::LayoutOfMethod(QString::fromLatin1(m.Name));
        ASSERT_FALSE(f.Layouts.isEmpty())
            << method << " has no record layout";
        const QList<TLayout> layouts = f.Layouts.isEmpty() ? QList<TLayout>{TLayout{}} : f.Layouts;
        for (const TLayout &l : layouts) {
            const QString base = Record(f, l, {});
            // A file method reads a sound record first: the refusal of the second comes before
            // the first is written.
            const QStringList before = m.Kind == TImportKind::File ? QStringList{base} : QStringList{};
            const std::string typeKey = f.TypeField > 0 ? "TYPE=" + l.Type.toStdString() : std::string();
            Expect({method, before + QStringList{base + QStringLiteral("\r") + base}, "Record contains a carriage return.",
                    typeKey});
            ++cases;
            covered.insert(QString::fromLatin1(m.Name));
            if (f.Split == TSplit::Fixed || l.Fields == 0)
                continue;
            const QString longer = Record(f, l, {}, l.Fields + 1);
            Expect({method, before + QStringList{longer}, "Record has more fields than the format reads.",
                    (typeKey.empty() ? "" : typeKey + " ") + "FIELDS=" + num(l.Fields + 1)});
            ++cases;
            for (const records::TField &field : l.Checked) {
                if (field.Quantity) {
                    const QString record = Record(f, l, {{field.N, QStringLiteral("2147483648")}});
                    const std::string key = KeyOf(f, l, record).toStdString();
                    Expect({method, before + QStringList{record}, std::string(field.What) + " is too large",
                            (key.empty() ? "" : key + " ") + "QTY=2147483648"});
                    ++cases;
                    continue;
                }
                const int width = Width(field.Table, field.Column);
                ASSERT_GT(width, 0) << method << " " << field.Table << "." << field.Column;
                std::map<int, QString> given;
                if (field.N > 0) {
                    given[field.N] = QString(width + 1, u'W');
                } else {
                    // The whole record past its column: padded in a field no other check reads.
                    int free = 0;
                    for (int n = l.Fields; n >= 1 && free == 0; --n) {
                        bool used = n == f.TypeField || n == l.KeyField;
                        for (const records::TField &other : l.Checked)
                            used = used || other.N == n;
                        if (!used)
                            free = n;
                    }
                    if (free == 0)
                        continue;
                    given[free] = QString(width + 1, u'W');
                }
                const QString record = Record(f, l, given);
                const QString key = KeyOf(f, l, record);
                Expect({method, before + QStringList{record},
                        std::string(field.What) + " longer than " + num(width) + " characters", key.toStdString()});
                ++cases;
            }
        }
    }
    EXPECT_EQ(covered.size(), PublishedImportMethods().size());
    EXPECT_GT(cases, 140);
}

// The records the reports named, as they were written.
TEST_F(HostileRecords, TheReportedRecords)
{
    const Case cases[] = {
        // The trim used to drop the carriage return and book the line.
        {"ProcessFileKTOrder_REQ", {QStringLiteral("C1,KTP1\r,2")}, "Record contains a carriage return.", ""},
        {"ProcessFileKTOrder_REQ", {QStringLiteral("C1,KTP1,2,9")}, "Record has more fields than the format reads.",
         "FIELDS=4"},
        {"ProcessFileKTOrder_REQ", {QString(41, u'C') + QStringLiteral(",KTP1,2")}, "Claim key longer than 40 characters",
         "CLAIMKEY=" + std::string(41, 'C')},
        {"ProcessFileZOVPO", {QStringLiteral("P1,D,S,R,C,R,01/01/2030,SKU,1,X")},
         "Record has more fields than the format reads.", "FIELDS=10"},
        {"ProcessFileZOVPO", {QString(36, u'P') + QStringLiteral(",D,S,R,C,R,01/01/2030,SKU,1")},
         "PO number longer than 35 characters", "PONO=" + std::string(36, 'P')},
        {"ProcessFileWUL_BOM", {QStringLiteral("1,P,3,4,5,6,7,C,9,2,11,12")}, "Record has more fields than the format reads.",
         "FIELDS=12"},
        {"ProcessLineKTIntake_LDL", {QStringLiteral("OK1,") + QString(41, u'C') + QStringLiteral(",,AB1,5")},
         "Claim key longer than 40 characters", "ORDERKEY=OK1"},
        // Quotes are read as the format reads them: a comma inside is part of the field, the
        // quotes are not.
        {"ProcessFileKTOrder_REQ", {QStringLiteral("\"C1,C2\",KTP1,2,9")}, "Record has more fields than the format reads.",
         "FIELDS=4"},
        {"ProcessFileKTOrder_REQ",
         {QStringLiteral("\"") + QString(20, u'C') + u',' + QString(20, u'C') + QStringLiteral("\",KTP1,2")},
         "Claim key longer than 40 characters", "CLAIMKEY=" + std::string(20, 'C') + "," + std::string(20, 'C')},
    };
    for (const Case &c : cases)
        Expect(c);
}

// A value too long for its column that no record check foresaw (here a trigger's) still
// reaches the log in the system's words, on the line being read.
TEST_F(HostileRecords, AServerRefusalOfAValueIsToldInTheSystemsWords)
{
    testdb::exec("insert into productmaster (productid, skuno, styleno) values (998801, 'HSP', 'HSTYLEP'), "
                 "(998802, 'HSC', 'HSTYLEC');"
                 "create function zz_hostile_too_long() returns trigger language plpgsql as $$ begin "
                 "raise exception 'value too long for type character varying(1)' using errcode = '22001'; end $$;"
                 "create trigger zz_hostile_too_long before insert on productboms for each row execute function "
                 "zz_hostile_too_long()");
    const int id = FNextLog++;
    logFile(id, {QStringLiteral("1,HSTYLEP,3,4,5,6,7,HSTYLEC,9,2")}, FTypes.at("ProcessFileWUL_BOM"));
    const bool ran = import->ProcessFile(id, true);
    testdb::exec("drop trigger zz_hostile_too_long on productboms; drop function zz_hostile_too_long();"
                 "delete from productmaster where productid in (998801, 998802)");
    ASSERT_TRUE(ran) << import->ErrorMessage().toStdString();
    EXPECT_EQ(file(id), "1012 Record holds a value longer than its column. - @1");
}

} // namespace hostile_records_test
