#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TPgConnection;
class TPgQuery;

// One renaming of the site: the data field's name (upper case) and the site's word.
struct TRDictionary
{
    QString KeyName;
    QString KeyDesc;
    QString KeyValue;
};

// The site's terminology: SYSTEMKEYS rows of the type 'Dictionary', loaded at login.
// Look-ups compare the upper-cased text with the stored key names exactly.
class TDictionary
{
public:
    explicit TDictionary(TPgConnection *connection);
    ~TDictionary();
    TDictionary(const TDictionary &) = delete;
    TDictionary &operator=(const TDictionary &) = delete;

    // Reloads every entry, in key-name order. Failures are raised with the prefix
    // "TDictionary.LoadDictionaryList: ".
    void LoadDictionaryList();
    const QList<TRDictionary> &Entries() const { return FEntries; }

    // The site's word for the key; empty when there is none.
    QString GetValue(const QString &key) const;
    // As GetValue, but the key as passed when there is no entry.
    QString Translate(const QString &key) const;
    // Word by word: a word that contains a key name becomes that entry's value as a
    // whole (the first entry in key order wins). Each word is followed by one blank.
    QString TranslateText(const QString &text) const;

private:
    void FreeEntries();

    QList<TRDictionary> FEntries;
    std::unique_ptr<TPgQuery> FQuery;
};

// The words of a comma-separated list: commas and runs of blanks and control
// characters separate them, a part in double quotes is one word (a doubled quote in it
// standing for one). Two commas in a row give an empty word between them, as does a
// comma that ends the text.
QStringList SplitCommaText(const QString &text);

// The one dictionary, made and freed by the data module.
extern TDictionary *gDictionary;
