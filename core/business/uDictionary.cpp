/*
 * Keeps the SYSTEMKEYS rows of type Dictionary in memory and looks texts up in them.
 * LoadDictionaryList has to run first, since the lookups do not go to the database. A single key
 * must match as a whole, while TranslateText accepts a key contained in a word. Lookups upper-case
 * their input but not the stored names, so a KEY_NAME with lower-case letters is not found.
 */
#include "core/business/uDictionary.h"

#include "core/db/uDatabasePG.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"

TDictionary *gDictionary = nullptr;

// Blanks separate words as commas do, unless quoted: a "b, c",d gives the three words a, b, c with
// its comma inside, and d.
QStringList SplitCommaText(const QString &text)
{
    const auto isBlank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; };
    // A NUL ends the list, as it ends the text it came from.
    const qsizetype nul = text.indexOf(QChar(0));
    const qsizetype n = nul < 0 ? text.size() : nul;
    QStringList words;
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    while (i < n) {
        QString word;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        word += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && text[i].unicode() > 32 && text[i] != u',')
                ++i;
            word = text.mid(start, i - start);
        }
        words.append(word);
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == u',') {
            // A comma at the very end adds an empty word, so "a," gives two. Between two commas
            // the unquoted branch reads no characters and adds the empty word itself.
            if (i + 1 >= n)
                words.append(QString());
            do
                ++i;
            while (i < n && isBlank(text[i]));
        }
    }
    return words;
}

TDictionary::TDictionary(TPgConnection *connection) : FQuery(std::make_unique<TPgQuery>(connection, nullptr)) {}

TDictionary::~TDictionary()
{
    FQuery.reset();
    FreeEntries();
}

void TDictionary::FreeEntries()
{
    FEntries.clear();
}

void TDictionary::LoadDictionaryList()
{
    // Emptied first, so that a second load does not double the entries.
    FreeEntries();
    try {
        RunSQL(*FQuery, QStringLiteral("Select KEY_NAME, KEY_VALUE, KEY_DESC From SYSTEMKEYS "
                                       "Where KEY_TYPE = 'Dictionary' Order by KEY_NAME"));
        while (!FQuery->Eof()) {
            FEntries.append({FQuery->FieldByName("KEY_NAME").AsString(), FQuery->FieldByName("KEY_DESC").AsString(),
                             FQuery->FieldByName("KEY_VALUE").AsString()});
            FQuery->Next();
        }
        FQuery->Close();
    } catch (const std::exception &e) {
        const auto *own = dynamic_cast<const Exception *>(&e);
        throw Exception(QStringLiteral("TDictionary.LoadDictionaryList: ")
                        + (own ? own->message() : QString::fromUtf8(e.what())));
    }
}

QString TDictionary::GetValue(const QString &key) const
{
    const QString upper = key.toUpper();
    for (const TRDictionary &e : FEntries)
        if (e.KeyName == upper)
            return e.KeyValue;
    return {};
}

QString TDictionary::Translate(const QString &key) const
{
    const QString upper = key.toUpper();
    for (const TRDictionary &e : FEntries)
        if (e.KeyName == upper)
            return e.KeyValue;
    // An unknown key comes back in the caller's own spelling, where GetValue returns an empty
    // string.
    return key;
}

QString TDictionary::TranslateText(const QString &text) const
{
    QString result;
    for (const QString &word : SplitCommaText(text)) {
        const QString upper = word.toUpper();
        QString translated = word;
        for (const TRDictionary &e : FEntries) {
            // The first fitting entry in KEY_NAME order replaces the whole word: with AB and ABC
            // loaded, xabc becomes the value of AB. An empty name would fit every word and is
            // skipped.
            if (!e.KeyName.isEmpty() && upper.contains(e.KeyName)) {
                translated = e.KeyValue;
                break;
            }
        }
        // A blank follows the last word too.
        result += translated + u' ';
    }
    return result;
}
