#include "labels/uLabelMapping.h"

#include <QHash>

#include <climits>
#include <vector>

namespace {

// "[name]" with no other bracket inside: found by looking up the text from a "[" to
// the next "]". Any other name is tried where its first character stands.
bool isPlainToken(const QString &name)
{
    if (name.size() < 2 || name.front() != QLatin1Char('[') || name.back() != QLatin1Char(']'))
        return false;
    for (int i = 1; i + 1 < name.size(); ++i)
        if (name[i] == QLatin1Char('[') || name[i] == QLatin1Char(']'))
            return false;
    return true;
}

// The pairs of one data list, ready to be applied to a text in one pass: at each
// position the pair of the lowest index whose name starts there wins, and what it
// puts in has the pairs after it applied (the order in which replacing pair by pair
// over the whole text would have seen it).
class TMerger
{
public:
    explicit TMerger(const TCDataStringList &data)
    {
        const int n = data.Count();
        FNames.reserve(n);
        FValues.reserve(n);
        QHash<QString, QString> firstValue; // case-folded name -> value of its first pair
        for (int i = 0; i < n; ++i) {
            const QString name = data.GetName(i);
            const QString key = name.toCaseFolded();
            auto it = firstValue.constFind(key);
            if (it == firstValue.constEnd())
                it = firstValue.insert(key, TCLabelMapping::PrinterSafeValue(data.ValueAt(i)));
            FNames.append(name);
            FValues.append(*it);
            if (name.isEmpty())
                continue;
            if (isPlainToken(name))
                FTokens[name].push_back(i);
            else
                FOthers[name.front()].push_back(i);
        }
        FResolved.resize(size_t(n));
        FDone.assign(size_t(n), false);
    }

    // text with the pairs from minIndex on applied.
    QString Apply(const QString &text, int minIndex)
    {
        const int n = int(text.size());
        if (FNames.size() <= minIndex || n == 0)
            return text;

        // Next "]" and next "[" at or after each position.
        std::vector<int> nextClose, nextOpen;
        const bool tokens = !FTokens.isEmpty() && text.contains(QLatin1Char('['));
        if (tokens) {
            nextClose.assign(size_t(n) + 1, n);
            nextOpen.assign(size_t(n) + 1, n);
            for (int i = n - 1; i >= 0; --i) {
                nextClose[size_t(i)] = text[i] == QLatin1Char(']') ? i : nextClose[size_t(i) + 1];
                nextOpen[size_t(i)] = text[i] == QLatin1Char('[') ? i : nextOpen[size_t(i) + 1];
            }
        }

        QString out;
        out.reserve(n);
        const QStringView view(text);
        int copied = 0;
        int i = 0;
        while (i < n) {
            const QChar c = text[i];
            int best = INT_MAX;
            int length = 0;
            if (tokens && c == QLatin1Char('[')) {
                const int close = nextClose[size_t(i) + 1];
                if (close < n && nextOpen[size_t(i) + 1] > close) {
                    const auto it = FTokens.constFind(text.mid(i, close - i + 1));
                    if (it != FTokens.constEnd()) {
                        for (int k : *it)
                            if (k >= minIndex) {
                                best = k;
                                length = close - i + 1;
                                break;
                            }
                    }
                }
            }
            const auto ot = FOthers.constFind(c);
            if (ot != FOthers.constEnd()) {
                for (int k : *ot) {
                    if (k >= best)
                        break;
                    if (k >= minIndex && view.mid(i).startsWith(FNames[k])) {
                        best = k;
                        length = int(FNames[k].size());
                        break;
                    }
                }
            }
            if (best == INT_MAX) {
                ++i;
                continue;
            }
            out += view.mid(copied, i - copied);
            out += Resolved(best);
            i += length;
            copied = i;
        }
        out += view.mid(copied);
        return out;
    }

private:
    // The value pair k puts in, with the pairs after k applied; each only once.
    const QString &Resolved(int k)
    {
        if (!FDone[size_t(k)]) {
            FResolved[size_t(k)] = Apply(FValues[k], k + 1);
            FDone[size_t(k)] = true;
        }
        return FResolved[size_t(k)];
    }

    QStringList FNames;
    QStringList FValues; // printer-safe
    QHash<QString, std::vector<int>> FTokens; // pair indices, ascending
    QHash<QChar, std::vector<int>> FOthers;
    std::vector<QString> FResolved;
    std::vector<bool> FDone;
};

} // namespace

void TCLabelMapping::MergeLabels(const QString &templateText, const TCDataStringLists &labels)
{
    FMergedLabels.clear();
    FMergedLabels.reserve(qsizetype(labels.size()));
    for (const auto &data : labels)
        FMergedLabels.append(MergeLabel(templateText, *data));
}

QString TCLabelMapping::MergeLabel(const QString &templateText, const TCDataStringList &data)
{
    TMerger merger(data);
    return BlankPlaceholders(merger.Apply(templateText, 0));
}

QString TCLabelMapping::PrinterSafeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('^') || c == QLatin1Char('~') || c.category() == QChar::Other_Control)
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out;
}

QString TCLabelMapping::BlankPlaceholders(const QString &text)
{
    const QStringView view(text);
    int open = int(text.indexOf(QLatin1Char('[')));
    if (open < 0)
        return text;
    QString out;
    out.reserve(text.size());
    int copied = 0;
    while (open >= 0) {
        const int close = int(text.indexOf(QLatin1Char(']'), open + 1));
        if (close < 0)
            break;
        out += view.mid(copied, open - copied);
        out += QLatin1Char(' ');
        copied = close + 1;
        open = int(text.indexOf(QLatin1Char('['), copied));
    }
    out += view.mid(copied);
    return out;
}
