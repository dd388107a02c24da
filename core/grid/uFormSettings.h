#pragma once
#include <QColor>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;
class TDBGrid;

// A small INI file that keeps its sections and keys in the order they were written,
// so a grid's section reads "Columns=", the column entries, then "OrderFields=".
// Lines it does not read as keys (comments and the like) are written back where they
// stood, except inside an erased section.
class TIniFile
{
public:
    explicit TIniFile(const QString &path);
    const QString &FileName() const { return m_path; }
    // False when the file exists but could not be read: writing it would lose what
    // it holds. LastError tells why.
    bool Readable() const { return m_readable; }
    const QString &LastError() const { return m_error; }

    bool SectionExists(const QString &section) const;
    // The number of values in the section (0 when there is none).
    int ValueCount(const QString &section) const;
    // Keys match without regard to letter case.
    QString ReadString(const QString &section, const QString &key, const QString &def = QString()) const;
    int ReadInteger(const QString &section, const QString &key, int def = 0) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    void EraseSection(const QString &section);
    // Writes the file; false (and LastError set) when it cannot be written.
    bool UpdateFile() const;

private:
    struct Line
    {
        QString key; // empty for a line kept as it is
        QString value;
    };
    struct Section
    {
        QString name;
        QList<Line> lines;
        QHash<QString, qsizetype> keys; // case-folded key -> index in lines
    };
    Section *find(const QString &section);
    const Section *find(const QString &section) const;
    Section &add(const QString &section);

    QString m_path;
    QStringList m_leading; // kept lines before the first section
    QList<Section> m_sections;
    QHash<QString, qsizetype> m_index; // case-folded name -> index in m_sections
    bool m_readable = true;
    mutable QString m_error;
};

// "frmOrders.grdOrderHeaders": the owning form's and the grid's names.
QString GridSectionName(const QWidget *form, const TDBGrid &grid);

// Writes the grid's layout into its section, which is erased first.
void SaveGridLayout(const TDBGrid &grid, TIniFile &ini, const QString &section);
// Reads a saved layout back: order, widths, visibility, expansion and the sort list.
// Saved columns whose field the grid no longer has are skipped one by one.
void LoadGridLayout(TDBGrid &grid, const TIniFile &ini, const QString &section);

// The colour of a row FIELD=$00BBGGRR of gColumnColours for the field; invalid when none.
QColor ColumnColour(const QStringList &colours, const QString &fieldName);

// The help context of a widget or menu item (its "HelpContext" property); 1 marks
// what the dictionary translates.
int HelpContextOf(const QObject *object);

// The file the grid layouts are loaded from: the user's settings file, or when there is
// none, the one beside the program when it exists; empty otherwise.
QString LayoutLoadFile();

// The dictionary's word for one control with help context 1 (label, check box, tool
// button, group box, look-up box), as the form settings apply it: "[none]" switches the
// control off and hides it, and for a label also the control it is the buddy of (true
// when it did).
bool ApplyDictionaryWord(QObject *object);
// Gives the control help context 1 and its word at once, for controls a screen names
// after a data field ("ItemAtt1") and may make after it was shown. A partner (the edit
// beside a check box) is switched off and hidden with it.
void MarkDictionaryWord(QObject *object, QWidget *partner = nullptr);

void ApplyFormSettings(QWidget *form);
void SaveFormSettings(QWidget *form);
// Every first-level item of the form's menus, and the second-level items with help
// context 1, get the word-by-word translation of their caption unless it is "[none]".
void TranslateMenus(QWidget *form);
