/*
 * Collects the optional criteria of an enquiry as SQL conditions, each paired with its named
 * parameter and value. Criteria left blank add nothing, and Where joins the rest with "and". The
 * free functions add groups of related criteria and assume the query's table aliases: cu for the
 * client, i for the item and pm for the product.
 */
#include "inventory/enquiry/uEnquiryConditions.h"

#include "core/db/uDatabasePG.h"
#include "core/db/uLikeCondition.h"
#include "platform/exception.h"

void TEnquiryConditions::Add(const QString &condition, const QString &param, const QVariant &value)
{
    FWhere.append(condition);
    FParams.append({param, value});
}

void TEnquiryConditions::Text(const QString &column, const QString &param, const QString &text)
{
    if (const QString v = text.trimmed(); !v.isEmpty())
        Add(column + QStringLiteral(" = :") + param, param, v);
}

void TEnquiryConditions::Pattern(const QString &column, const QString &param, const QString &text)
{
    QString value;
    if (const QString condition = LikeOrEqualsCondition(column, param, text, value); !condition.isEmpty())
        Add(condition, param, value);
}

// The value is bound as a number, and the cast makes the parameter an integer in the SQL as well.
void TEnquiryConditions::Key(const QString &column, const QString &param, const QString &key)
{
    if (const QString k = key.trimmed(); !k.isEmpty())
        Add(column + QStringLiteral(" = :") + param + QStringLiteral("::int"), param, k.toInt());
}

QString TEnquiryConditions::Where() const
{
    return FWhere.isEmpty() ? QString() : QStringLiteral(" where ") + FWhere.join(QStringLiteral(" and "));
}

// Either branch adds a condition: a blank client id means the clients in the user's list, not an
// unrestricted search.
void AddClientCriteria(TEnquiryConditions &c, const QString &clientID, const QStringList &userClientIDs)
{
    if (!clientID.trimmed().isEmpty())
        c.Key(QStringLiteral("cu.CLIENTID"), QStringLiteral("CLIENTID"), clientID);
    else
        c.Add(QStringLiteral("cu.CLIENTID = any(:CLIENTIDS::int[])"), QStringLiteral("CLIENTIDS"),
              IdArrayText(userClientIDs));
}

// The texts follow the chosen match mode, while the numeric values are compared for equality in
// both modes.
void AddItemAttCriteria(TEnquiryConditions &c, const std::array<QString, 3> &itemAtt,
                        const std::array<QString, 3> &itemAttValue, TEnquiryMatch match)
{
    for (int n = 0; n < 3; ++n) {
        const QString column = QStringLiteral("i.ITEMATT%1").arg(n + 1);
        const QString param = QStringLiteral("ITEMATT%1").arg(n + 1);
        if (match == TEnquiryMatch::Pattern)
            c.Pattern(column, param, itemAtt[size_t(n)]);
        else
            c.Text(column, param, itemAtt[size_t(n)]);
    }
    for (int n = 0; n < 3; ++n)
        if (const QString v = itemAttValue[size_t(n)].trimmed(); !v.isEmpty()) {
            bool ok = false;
            const double value = v.toDouble(&ok);
            if (!ok)
                throw Exception(QStringLiteral("Invalid ItemAttValue%1 - must be numeric").arg(n + 1));
            // arg replaces every %1, so the second value gives "i.ITEMATTVALUE2 =
            // :ITEMATTVALUE2::double precision", matching the parameter name passed next to it.
            c.Add(QStringLiteral("i.ITEMATTVALUE%1 = :ITEMATTVALUE%1::double precision").arg(n + 1),
                  QStringLiteral("ITEMATTVALUE%1").arg(n + 1), value);
        }
}

void AddProductCriteria(TEnquiryConditions &c, const QString &styleNo, const QString &colour, const QString &size,
                        const QString &sku, TEnquiryMatch match)
{
    // Each name serves as both column and parameter, as in pm.STYLENO = :STYLENO, so these names
    // must stay distinct from the other criteria's parameters.
    const std::pair<const char *, const QString *> fields[] = {
        {"STYLENO", &styleNo}, {"COLOURDESC", &colour}, {"SIZEDESC", &size}, {"SKUNO", &sku}};
    for (const auto &[name, text] : fields) {
        const QString param = QLatin1String(name);
        if (match == TEnquiryMatch::Pattern)
            c.Pattern(QStringLiteral("pm.") + param, param, *text);
        else
            c.Text(QStringLiteral("pm.") + param, param, *text);
    }
}
