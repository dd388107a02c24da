/*
 * Turns product rows into SKU labels: each row becomes a list of token and value pairs, and the
 * lists are collected in a TCLabelPrinting job that is printed with one template. PrintHULabels
 * opens its own rows with OpenHULines, while PrintGridLabels works on a dataset the caller has
 * already opened. Both read through TCSKULabelSource, which holds just a pointer to the dataset,
 * so a value belongs to whatever record is current at that moment. Both end in Spool, which queues
 * the whole job at once and returns its count.
 */
#include "labels/uSKULabels.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "labels/uLabelPrinting.h"
#include "platform/db/pgquery.h"

bool TCSKULabelSource::HasField(const QString &name) const
{
    return FDataSet->FindField(name) != nullptr;
}

// Goes through FieldByName, so a column that may be absent needs a HasField test first, as
// MakeSKULabelData does for its optional ones.
QString TCSKULabelSource::Value(const QString &name) const
{
    return FDataSet->FieldByName(name).AsString().trimmed();
}

int TCSKULabelSource::RecordCount() const
{
    return CountRecords(*FDataSet);
}

void TCSKULabelSource::ForEachRecord(const std::function<void()> &visit) const
{
    // The walk object has to exist before First() moves the dataset, since it is what brings the
    // old record back. The visitor reads the current record and must not move the dataset itself.
    TGridWalk walk(*FDataSet);
    for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next())
        visit();
    walk.ReturnToRecord();
}

TCSKULabels::TCSKULabels(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

const QStringList &TCSKULabels::RequiredFields()
{
    static const QStringList fields = {QStringLiteral("STYLENO"), QStringLiteral("STYLEDESC"),
                                       QStringLiteral("COLOURDESC"), QStringLiteral("SIZEDESC"),
                                       QStringLiteral("SKUNO")};
    return fields;
}

QString TCSKULabels::MissingFieldsMessage()
{
    return QStringLiteral("The current grid does not contain the neccessary fields to produce a SKU label.\r\n"
                          " Please make sure that the following fields are visible in the grid: \r\n\r\n"
                          " - Style number\r\n - Style description\r\n - Colour description\r\n"
                          " - Size description\r\n - SKU number");
}

std::unique_ptr<TCDataStringList> TCSKULabels::MakeSKULabelData(const TCSKULabelSource &source,
                                                                const TCDataStringList *extra,
                                                                const QDate &printDate)
{
    auto data = std::make_unique<TCDataStringList>();
    data->Add(QStringLiteral("[styleno]"), source.Value(QStringLiteral("STYLENO")));
    data->Add(QStringLiteral("[styledesc]"), source.Value(QStringLiteral("STYLEDESC")));
    data->Add(QStringLiteral("[colourdesc]"), source.Value(QStringLiteral("COLOURDESC")));
    data->Add(QStringLiteral("[sizedesc]"), source.Value(QStringLiteral("SIZEDESC")));
    data->Add(QStringLiteral("[skuno]"), source.Value(QStringLiteral("SKUNO")));
    // These two tokens are added even when the grid lacks the field, then with an empty value. The
    // token is the field name in lower case between brackets: ITEMATT1 gives "[itematt1]".
    for (const char *att : {"ITEMATT1", "ITEMATT2"}) {
        const QString field = QLatin1String(att);
        data->Add(QLatin1Char('[') + field.toLower() + QLatin1Char(']'),
                  source.HasField(field) ? source.Value(field) : QString());
    }
    data->Add(QStringLiteral("[printdate]"), printDate.toString(QStringLiteral("dd/MM/yyyy")));
    // These only where the grid has them.
    static const QList<QPair<QString, QString>> optional = {
        {QStringLiteral("[depno]"), QStringLiteral("DEPARTMENTNO")},
        {QStringLiteral("[typeno]"), QStringLiteral("TYPENO")},
        {QStringLiteral("[sizecode]"), QStringLiteral("SIZECODE")},
        {QStringLiteral("[controllercode]"), QStringLiteral("CONTROLLERCODE")},
        {QStringLiteral("[sellprice]"), QStringLiteral("SELLPRICE")},
        {QStringLiteral("[costprice]"), QStringLiteral("COSTPRICE")},
        {QStringLiteral("[ref1]"), QStringLiteral("REF1")},
        {QStringLiteral("[ref2]"), QStringLiteral("REF2")},
        {QStringLiteral("[typedesc]"), QStringLiteral("TYPEDESC")},
    };
    // Unlike the item attributes, a missing column here adds no pair at all.
    for (const auto &[token, field] : optional)
        if (source.HasField(field))
            data->Add(token, source.Value(field));
    if (extra)
        for (int i = 0; i < extra->Count(); ++i)
            data->Add(extra->GetName(i), extra->ValueAt(i));
    return data;
}

bool TCSKULabels::OpenHULines(TPgQuery &lines, const QString &huNo)
{
    // The query may still hold the rows of an earlier HU, so it is closed before its SQL is
    // replaced.
    lines.Close();
    // The fields MakeSKULabelData insists on, such as STYLENO and SKUNO, have to come from p.*.
    // The inner joins drop a line without an item or product, while the left join keeps a product
    // without a matching type and leaves its TYPEDESC null.
    lines.SetSQL(QStringLiteral("select p.*, t.TYPEDESC, l.UNITQTY "
                                "from HUHEADER h "
                                "join HULINE l on l.HUID = h.HUID "
                                "join ITEMS i on i.ITEMID = l.ITEMID "
                                "join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                                "left join PRODUCTTYPES t on t.TYPENO = p.TYPENO "
                                "where h.HUNO = :HUNO "
                                "order by l.HULINEID"));
    lines.ParamByName("HUNO").SetAsString(huNo.trimmed());
    lines.Execute();
    return lines.Active() && !lines.IsEmpty();
}

qint64 TCSKULabels::GridLabelCount(const TCSKULabelSource &source, bool allRecords, int copies, bool perUnit)
{
    // Tested before perUnit, so UNITQTY plays no part when every record is printed: 300 records
    // with 4 copies give 1200. For the current record alone, UNITQTY 12 with 2 copies gives 24 per
    // unit and 2 otherwise. The casts come before the multiplication, which is thus done in 64
    // bits and cannot overflow int.
    if (allRecords)
        return qint64(source.RecordCount()) * copies;
    if (perUnit)
        return qint64(source.DataSet().FieldByName("UNITQTY").AsInteger()) * copies;
    return copies;
}

int TCSKULabels::Spool(TCLabelPrinting &job, int templateID)
{
    // A print of its own: an open transaction is refused, a failure rolls back every label.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    job.PrintWithTemplateID(templateID);
    transaction.Commit();
    return job.SpoolCount();
}

std::optional<int> TCSKULabels::PrintHULabels(int templateID, TPgQuery &lines, const QString &huNo, bool perUnit,
                                              const TCDataStringList *extra)
{
    TCLabelPrinting job(FCore, FQuery);
    if (!OpenHULines(lines, huNo)) {
        ShowInformation(QStringLiteral("The entered HU cannot be found or does not have any stock in it."));
        return std::nullopt;
    }
    const TCSKULabelSource source(lines);
    // Read once, so a print that runs past midnight still carries one date on all its labels.
    const QDate today = QDate::currentDate();
    for (lines.First(); !lines.Eof(); lines.Next()) {
        // Two lines with UNITQTY 3 and 2 give five labels per unit and two otherwise. A line with
        // quantity 0 adds none when printing per unit.
        const int count = perUnit ? lines.FieldByName("UNITQTY").AsInteger() : 1;
        for (int i = 0; i < count; ++i)
            job.AddLabel(MakeSKULabelData(source, extra, today));
    }
    return Spool(job, templateID);
}

std::optional<int> TCSKULabels::PrintGridLabels(int templateID, const TCSKULabelSource &source, bool allRecords,
                                                int copies, bool perUnit, const TCDataStringList *extra)
{
    TCLabelPrinting job(FCore, FQuery);
    const qint64 count = GridLabelCount(source, allRecords, copies, perUnit);
    // Checked before any label is built, and exactly MaxGridLabels still passes. The message
    // spells the limit out as text, so it has to be changed together with the constant.
    if (count > MaxGridLabels) {
        ShowError(QStringLiteral("You can not print more than 1,000 labels at a time.  You requested ") +
                  FormatThousands(count) + QStringLiteral("."));
        return std::nullopt;
    }
    if (allRecords && !Confirm(QStringLiteral("Print ") + FormatThousands(count) + QStringLiteral(" SKU labels?")))
        return std::nullopt;
    const QDate today = QDate::currentDate();
    if (allRecords) {
        source.ForEachRecord([&] {
            for (int i = 0; i < copies; ++i)
                job.AddLabel(MakeSKULabelData(source, extra, today));
        });
    } else {
        // The dataset is not moved here, so each label repeats the current record. The two loops
        // must add as many labels as GridLabelCount announced, because the limit was checked
        // against that number.
        const qint64 perCopy = perUnit ? source.DataSet().FieldByName("UNITQTY").AsInteger() : 1;
        for (int c = 0; c < copies; ++c)
            for (qint64 i = 0; i < perCopy; ++i)
                job.AddLabel(MakeSKULabelData(source, extra, today));
    }
    return Spool(job, templateID);
}
