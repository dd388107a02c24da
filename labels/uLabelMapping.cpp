#include "labels/uLabelMapping.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <utility>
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
        FNextSame.assign(size_t(n), -1);
        FNames.reserve(n);
        FValues.reserve(n);
        QHash<QString, QString> firstValue; // case-folded name -> value of its first pair
        QHash<QStringView, int> tokenLast;  // the last pair of each chain
        QHash<QChar, int> otherLast;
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
                chain(FTokens, tokenLast, QStringView(FNames.back()), i);
            else
                chain(FOthers, otherLast, name.front(), i);
        }
        FResolved.resize(size_t(n));
        FDone.assign(size_t(n), false);
    }

    // text with the pairs from minIndex on applied. values, when given, receives where
    // the inserted values stand in the result (start, length), in order.
    // leftOpen, when given, receives how many "[" of text were kept as they were (-1 when
    // not counted).
    QString Apply(const QString &text, int minIndex, std::vector<std::pair<int, int>> *values = nullptr,
                  int *leftOpen = nullptr)
    {
        if (leftOpen)
            *leftOpen = -1;
        const int n = int(text.size());
        if (FNames.size() <= minIndex || n == 0)
            return text;
        const bool tokens = !FTokens.isEmpty();
        const bool others = !FOthers.isEmpty();
        // Most values hold nothing to replace: they go back shared, uncopied.
        if (!others && (!tokens || !text.contains(QLatin1Char('['))))
            return text;

        QString out;
        const QStringView view(text);
        const QChar *const data = text.constData();
        // Where the next "]" stands, found once and moved on only past itself, so the
        // whole walk stays linear in the text.
        int nextClose = -1;
        int kept = 0;
        int copied = 0;
        int i = 0;
        while (i < n) {
            const QChar c = data[i];
            int best = INT_MAX;
            int length = 0;
            if (tokens && c == QLatin1Char('[')) {
                if (nextClose < i + 1 && nextClose != n) {
                    nextClose = i + 1;
                    while (nextClose < n && data[nextClose] != QLatin1Char(']'))
                        ++nextClose;
                }
                const int close = nextClose;
                if (close < n) {
                    // A token holds no other "[": the next "[" after i stands past the "]".
                    int open = i + 1;
                    while (open < close && data[open] != QLatin1Char('['))
                        ++open;
                    if (open == close) {
                        const auto it = FTokens.constFind(view.mid(i, close - i + 1));
                        if (it != FTokens.constEnd()) {
                            int k = *it;
                            while (k >= 0 && k < minIndex)
                                k = FNextSame[size_t(k)];
                            if (k >= 0) {
                                best = k;
                                length = close - i + 1;
                            }
                        }
                    }
                }
            }
            if (others) {
                const auto ot = FOthers.constFind(c);
                if (ot != FOthers.constEnd()) {
                    for (int k = *ot; k >= 0 && k < best; k = FNextSame[size_t(k)]) {
                        if (k >= minIndex && view.mid(i).startsWith(FNames[k])) {
                            best = k;
                            length = int(FNames[k].size());
                            break;
                        }
                    }
                }
            }
            if (best == INT_MAX) {
                kept += c == QLatin1Char('[');
                ++i;
                continue;
            }
            const QString &value = Resolved(best);
            if (out.isNull())
                out.reserve(n + qsizetype(n / 4));
            out += view.mid(copied, i - copied);
            if (values && !value.isEmpty())
                values->emplace_back(int(out.size()), int(value.size()));
            out += value;
            i += length;
            copied = i;
        }
        if (leftOpen)
            *leftOpen = kept;
        if (copied == 0)
            return text;
        out += view.mid(copied);
        return out;
    }

private:
    // Pair i goes behind the last pair of its key, so every chain stays ascending.
    template <typename Key>
    void chain(QHash<Key, int> &first, QHash<Key, int> &last, const Key &key, int i)
    {
        const auto it = last.find(key);
        if (it == last.end()) {
            first.insert(key, i);
            last.insert(key, i);
        } else {
            FNextSame[size_t(*it)] = i;
            *it = i;
        }
    }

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
    // The first pair of each name or first character, the later ones chained through
    // FNextSame in ascending order. Keys view the names in FNames, so a token is looked
    // up without a copy of it.
    QHash<QStringView, int> FTokens;
    QHash<QChar, int> FOthers;
    std::vector<int> FNextSame; // -1 ends a chain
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
    std::vector<std::pair<int, int>> values;
    int leftOpen = -1;
    const QString merged = merger.Apply(templateText, 0, &values, &leftOpen);
    // Every placeholder of the template filled: nothing to blank, no second pass.
    if (leftOpen == 0)
        return merged;
    return BlankPlaceholders(merged, values);
}

QString TCLabelMapping::PrinterSafeValue(const QString &value)
{
    const auto unsafe = [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('^') || c == QLatin1Char('~') ||
               c.category() == QChar::Other_Control;
    };
    if (std::none_of(value.begin(), value.end(), unsafe))
        return value;
    QString out;
    out.reserve(value.size() + 8);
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

QString TCLabelMapping::BlankPlaceholders(const QString &text, const std::vector<std::pair<int, int>> &values)
{
    const int n = int(text.size());
    const QChar *const data = text.constData();
    size_t v = 0; // the first value that does not end before i
    // The next bracket c at or after i outside every value; n when there is none.
    const auto next = [&](int i, QChar c) {
        while (i < n) {
            while (v < values.size() && values[v].first + values[v].second <= i)
                ++v;
            const int valueStart = v < values.size() ? values[v].first : n;
            if (i >= valueStart) {
                i = valueStart + values[v].second;
                continue;
            }
            while (i < valueStart && data[i] != c)
                ++i;
            if (i < valueStart)
                return i;
        }
        return n;
    };
    int open = next(0, QLatin1Char('['));
    if (open == n)
        return text;
    const QStringView view(text);
    QString out;
    out.reserve(text.size());
    int copied = 0;
    while (open < n) {
        const int close = next(open + 1, QLatin1Char(']'));
        if (close == n)
            break;
        out += view.mid(copied, open - copied);
        out += QLatin1Char(' ');
        copied = close + 1;
        open = next(copied, QLatin1Char('['));
    }
    out += view.mid(copied);
    return out;
}
