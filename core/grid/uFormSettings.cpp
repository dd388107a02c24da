/*
 * Keeps grid layouts in an ini file and puts the site's dictionary words on a form's controls.
 * ApplyFormSettings loads the layouts and words into a form, and SaveFormSettings writes its grids
 * back. TIniFile reads the whole file into memory when constructed, changes only that copy, and
 * replaces the file on UpdateFile. Grid sections are named after the form and the grid, so both
 * object names must stay stable for a saved layout to be found again.
 */
#include "core/grid/uFormSettings.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSaveFile>
#include <QTextStream>
#include <QToolButton>

#include <memory>

namespace {

// The dictionary's value for a field that the site does not use. Labels, check boxes, tool buttons
// and grid columns are hidden by it; group boxes, combo entries and menus just keep their text.
const QString NoneValue = QStringLiteral("[none]");

bool hasDictionary()
{
    return gDictionary && !gDictionary->Entries().isEmpty();
}

// Without a dictionary the text comes back unchanged; with one, the result is also trimmed.
QString translateText(const QString &text)
{
    return gDictionary ? gDictionary->TranslateText(text).trimmed() : text;
}

// Callers take an empty result to mean "no word, keep the present text".
QString lookUp(const QString &key)
{
    return gDictionary ? gDictionary->GetValue(key) : QString();
}

// Once per file and process: every screen that closes would say the same again.
void ReportSettingsFileFailure(const TIniFile &ini)
{
    static QStringList reported;
    if (reported.contains(ini.FileName()))
        return;
    reported.append(ini.FileName());
    ShowWarning(QStringLiteral("Your grid settings could not be saved to \"") + QDir::toNativeSeparators(ini.FileName())
                + QStringLiteral("\".\r\n\r\n") + ini.LastError());
}

} // namespace

// ---- TIniFile

TIniFile::TIniFile(const QString &path) : m_path(path)
{
    // A missing file counts as empty rather than as an error, so a first save can create it. A
    // file that exists but cannot be opened is marked unreadable, and UpdateFile then refuses to
    // replace it.
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_readable = false;
        m_error = file.errorString();
        return;
    }
    QTextStream in(&file);
    Section *current = nullptr;
    while (!in.atEnd()) {
        const QString raw = in.readLine();
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue; // the writer puts one empty line after each section
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // Section names ignore case, and a section met again continues the first one, so its
            // lines are merged there.
            current = find(name);
            if (!current)
                current = &add(name);
            continue;
        }
        // A line that starts with "=" is not a key. Neither is a comment line, even if it contains
        // "=".
        const int eq = line.indexOf(u'=');
        const bool isKey = eq > 0 && !line.startsWith(u';') && !line.startsWith(u'#');
        if (!current) {
            // Lines above the first section are kept as read and written back at the top.
            m_leading.append(raw);
            continue;
        }
        // A key met again reads as its first value, as before; its line is kept.
        const QString key = isKey ? line.left(eq).trimmed() : QString();
        // Keys are indexed in folded case but stored as spelled. The value keeps any blank after
        // the "=": "Width = 90" gives the key "Width" and the value " 90", which is why
        // ReadInteger trims.
        if (isKey && !current->keys.contains(key.toCaseFolded())) {
            current->keys.insert(key.toCaseFolded(), current->lines.size());
            current->lines.append({key, line.mid(eq + 1)});
        } else {
            // An empty key marks a line to be kept word for word: a comment, a repeated key or
            // anything else that is not understood.
            current->lines.append({QString(), raw});
        }
    }
    // A read that breaks off part-way also blocks saving, since writing back the half that was
    // read would lose the rest.
    if (in.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) {
        m_readable = false;
        m_error = file.errorString();
    }
}

TIniFile::Section *TIniFile::find(const QString &section)
{
    const auto it = m_index.constFind(section.toCaseFolded());
    return it == m_index.constEnd() ? nullptr : &m_sections[*it];
}

TIniFile::Section &TIniFile::add(const QString &section)
{
    // Indexed before the append, while the size still equals the position the new section will
    // get.
    m_index.insert(section.toCaseFolded(), m_sections.size());
    m_sections.append(Section{section, {}, {}});
    return m_sections.last();
}

const TIniFile::Section *TIniFile::find(const QString &section) const
{
    return const_cast<TIniFile *>(this)->find(section);
}

bool TIniFile::SectionExists(const QString &section) const
{
    return find(section) != nullptr;
}

int TIniFile::ValueCount(const QString &section) const
{
    const Section *s = find(section);
    return s ? int(s->keys.size()) : 0;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    if (const Section *s = find(section)) {
        const auto it = s->keys.constFind(key.toCaseFolded());
        if (it != s->keys.constEnd())
            return s->lines[*it].value;
    }
    return def;
}

// Text that is not a whole number, or does not fit an int, gives def.
int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    const int value = ReadString(section, key).trimmed().toInt(&ok);
    return ok ? value : def;
}

// Changes the copy in memory only; UpdateFile must follow. An existing key keeps its place and
// spelling, and a new one goes to the end of its section.
void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Section *s = find(section);
    if (!s)
        s = &add(section);
    const auto it = s->keys.constFind(key.toCaseFolded());
    if (it != s->keys.constEnd()) {
        s->lines[*it].value = value;
        return;
    }
    s->keys.insert(key.toCaseFolded(), s->lines.size());
    s->lines.append({key, value});
}

void TIniFile::EraseSection(const QString &section)
{
    const auto it = m_index.constFind(section.toCaseFolded());
    if (it == m_index.constEnd())
        return;
    m_sections.removeAt(*it);
    // Removal shifts the later sections down, so the stored positions are rebuilt: erasing
    // position 1 of 4 moves 2 and 3 to 1 and 2.
    m_index.clear();
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        m_index.insert(m_sections[i].name.toCaseFolded(), i);
}

// Returns false with the reason in m_error. Nothing on disk changes unless the final commit
// succeeds.
bool TIniFile::UpdateFile() const
{
    m_error.clear();
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("No file name");
        return false;
    }
    if (!m_readable) {
        m_error = QStringLiteral("The file could not be read and is left as it is");
        return false;
    }
    // Written beside and then put in place: a failed write leaves the old file whole.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        m_error = file.errorString();
        return false;
    }
    QTextStream out(&file);
    for (const QString &line : m_leading)
        out << line << u'\n';
    for (const Section &s : m_sections) {
        out << u'[' << s.name << "]\n";
        for (const Line &l : s.lines) {
            if (l.key.isEmpty())
                out << l.value << u'\n';
            else
                out << l.key << u'=' << l.value << u'\n';
        }
        // The reader drops empty lines, so these separators do not pile up from one save to the
        // next.
        out << u'\n';
    }
    // The stream buffers its text, which must reach the file before the commit.
    out.flush();
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

// ---- grid layouts

QString GridSectionName(const QWidget *form, const TDBGrid &grid)
{
    return form->objectName() + QLatin1Char('.') + grid.objectName();
}

// The old section is erased first, so that a grid with fewer columns leaves no stale entries
// behind. Columns are written in their present order as field, width, visible and expanded, for
// example "Column1=LOCATIONNO,90,1,0".
void SaveGridLayout(const TDBGrid &grid, TIniFile &ini, const QString &section)
{
    ini.EraseSection(section);
    ini.WriteString(section, QStringLiteral("Columns"), QString::number(grid.ColumnCount()));
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        const TDBGridColumn &c = grid.Columns(i);
        ini.WriteString(section, QStringLiteral("Column%1").arg(i + 1),
                        QStringLiteral("%1,%2,%3,%4")
                            .arg(c.FieldName())
                            .arg(c.Width())
                            .arg(c.Visible() ? 1 : 0)
                            .arg(c.Expanded() ? 1 : 0));
    }
    ini.WriteString(section, QStringLiteral("OrderFields"), grid.SortFields());
}

void LoadGridLayout(TDBGrid &grid, const TIniFile &ini, const QString &section)
{
    if (!ini.SectionExists(section))
        return;
    // The count comes from a file anyone can edit: entries beyond the section's own
    // values cannot exist, and once every column of the grid is placed none is left.
    const int count = qMin(ini.ReadInteger(section, QStringLiteral("Columns"), 0), ini.ValueCount(section));
    // Everything left of this position is final. With grid columns A, B, C and saved order C, A,
    // the first pass moves C to 0, giving C, A, B; the second finds A at 1 and leaves it there. B,
    // which the file does not mention, stays behind them.
    int placed = 0; // columns already put in their saved order
    for (int n = 1; n <= count && placed < grid.ColumnCount(); ++n) {
        const QStringList parts = ini.ReadString(section, QStringLiteral("Column%1").arg(n)).split(u',');
        // A damaged entry is passed over and does not use up a position.
        if (parts.size() < 4)
            continue;
        const QString field = parts[0].trimmed();
        // The first column of the field not placed yet; a field the grid lost is skipped.
        int index = -1;
        for (int i = placed; i < grid.ColumnCount(); ++i)
            if (grid.Columns(i).FieldName().compare(field, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        if (index < 0)
            continue;
        grid.MoveColumn(index, placed);
        TDBGridColumn &column = grid.Columns(placed);
        bool ok = false;
        const int width = parts[1].trimmed().toInt(&ok);
        // A width that is zero, negative or unreadable leaves the column at its present width.
        if (ok && width > 0)
            column.SetUserWidth(width);
        // The two flags lean opposite ways on odd text: a column is shown unless the entry says
        // "0", but expanded only if it says "1".
        column.SetVisible(parts[2].trimmed() != QLatin1String("0"));
        column.SetExpanded(parts[3].trimmed() == QLatin1String("1"));
        ++placed;
    }
    grid.SetSortFields(ini.ReadString(section, QStringLiteral("OrderFields")));
}

// Finds the first "field=colour" row for the field, ignoring case. The value is hexadecimal with
// an optional "$" and has red in the lowest byte: "$0000FF" gives 255, 0, 0, which is red. No
// matching row, or an unreadable value, gives an invalid colour, which applyGrid skips.
QColor ColumnColour(const QStringList &colours, const QString &fieldName)
{
    for (const QString &row : colours) {
        const int eq = row.indexOf(u'=');
        if (eq <= 0 || row.left(eq).trimmed().compare(fieldName, Qt::CaseInsensitive) != 0)
            continue;
        QString value = row.mid(eq + 1).trimmed();
        if (value.startsWith(u'$'))
            value.remove(0, 1);
        bool ok = false;
        const uint bgr = value.toUInt(&ok, 16);
        if (!ok)
            return {};
        return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    }
    return {};
}

// An object without the property gives 0, so it counts as unmarked.
int HelpContextOf(const QObject *object)
{
    return object->property("HelpContext").toInt();
}

// The user's settings file comes first, whether or not it exists yet. Next is an ini file beside
// the program with the program's base name, and an empty result means that no layout is loaded.
// SaveFormSettings writes only to the user's file, never to the one beside the program.
QString LayoutLoadFile()
{
    if (gCore && !gCore->SettingsFile().isEmpty())
        return gCore->SettingsFile();
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString beside = program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".ini");
    return QFileInfo::exists(beside) ? beside : QString();
}

// ---- the form routines

namespace {

void applyGrid(QWidget *form, TDBGrid &grid, const TIniFile *ini)
{
    // The saved layout goes first, so that a column the dictionary marks "[none]" ends up hidden
    // even if the layout shows it.
    if (ini)
        LoadGridLayout(grid, *ini, GridSectionName(form, grid));
    const bool dictionary = hasDictionary();
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        TDBGridColumn &column = grid.Columns(i);
        if (dictionary) {
            const QString value = lookUp(column.FieldName());
            if (value == NoneValue)
                column.SetVisible(false);
            else if (!value.isEmpty())
                column.SetTitle(value);
        }
        const QColor colour = ColumnColour(gColumnColours, column.FieldName());
        if (colour.isValid())
            column.SetColor(colour);
    }
}

// A field the site does not use offers no control at all: switched off and out of sight.
void retire(QWidget *widget)
{
    // Null is allowed because a label may have no buddy and MarkDictionaryWord may be given no
    // partner.
    if (!widget)
        return;
    widget->setEnabled(false);
    widget->hide();
}

// True when the control was retired.
template <class TWidget>
bool applyCaptionOrDisable(TWidget *widget, const QString &value)
{
    if (value == NoneValue) {
        retire(widget);
        return true;
    }
    if (!value.isEmpty())
        widget->setText(value);
    return false;
}

} // namespace

// Acts only on objects whose HelpContext is 1, and returns true only when the control was hidden,
// which tells Place to give it no cell. The present caption is the key, so a second call looks up
// the word that the first one put there.
bool ApplyDictionaryWord(QObject *object)
{
    if (!object || !hasDictionary() || HelpContextOf(object) != 1)
        return false;
    if (auto *label = qobject_cast<QLabel *>(object)) {
        QString value = lookUp(label->text());
        // A look-up that merely returns the caption itself is tried again as a translation. An
        // empty look-up is not, and leaves the caption as it is.
        if (value == label->text())
            value = translateText(label->text());
        if (!applyCaptionOrDisable(label, value))
            return false;
        // A caption must not vanish alone, so the control it belongs to goes with it.
        retire(label->buddy());
        return true;
    }
    if (auto *check = qobject_cast<QCheckBox *>(object))
        return applyCaptionOrDisable(check, lookUp(check->text()));
    if (auto *button = qobject_cast<QToolButton *>(object))
        return applyCaptionOrDisable(button, lookUp(button->text()));
    if (auto *group = qobject_cast<QGroupBox *>(object)) {
        const QString value = translateText(group->title());
        if (!value.isEmpty() && value != NoneValue)
            group->setTitle(value);
    } else if (auto *combo = qobject_cast<TJHComboBox *>(object)) {
        for (int i = 0; i < combo->count(); ++i) {
            const QString value = lookUp(combo->itemText(i));
            if (!value.isEmpty() && value != NoneValue)
                combo->setItemText(i, value);
        }
    }
    return false;
}

// For a control whose companion is not linked as a label's buddy: the partner is hidden whenever
// the object itself is.
void MarkDictionaryWord(QObject *object, QWidget *partner)
{
    if (!object)
        return;
    object->setProperty("HelpContext", 1);
    if (ApplyDictionaryWord(object))
        retire(partner);
}

void ApplyFormSettings(QWidget *form)
{
    if (!form)
        return;
    form->setWindowTitle(translateText(form->windowTitle()));

    const QString loadFile = LayoutLoadFile();
    std::unique_ptr<TIniFile> ini;
    // Without a file the pointer stays null, and applyGrid still applies words and colours.
    if (!loadFile.isEmpty())
        ini = std::make_unique<TIniFile>(loadFile);

    // The search goes through all levels of children, so grids and labels inside nested panels are
    // reached too.
    for (QObject *object : form->findChildren<QObject *>()) {
        if (auto *grid = qobject_cast<TDBGrid *>(object))
            applyGrid(form, *grid, ini.get());
        else
            ApplyDictionaryWord(object);
    }
}

// The file is read in full and only the sections of this form's grids are replaced, so the
// settings of other forms survive. Without a user settings file nothing is saved.
void SaveFormSettings(QWidget *form)
{
    if (!form || !gCore || gCore->SettingsFile().isEmpty())
        return;
    const QList<QObject *> components = form->findChildren<QObject *>();
    TfrmProgressSplash splash;
    splash.SetMessage(QStringLiteral("Saving form settings, please wait..."));
    splash.pgbMain()->setMaximum(int(components.size()));
    splash.show();
    TIniFile ini(gCore->SettingsFile());
    // Checked before any work on the grids, since UpdateFile would refuse to write in the end
    // anyway.
    if (!ini.Readable()) {
        ReportSettingsFileFailure(ini);
        return;
    }
    for (QObject *object : components) {
        if (auto *grid = qobject_cast<TDBGrid *>(object))
            SaveGridLayout(*grid, ini, GridSectionName(form, *grid));
        splash.StepIt();
    }
    if (!ini.UpdateFile())
        ReportSettingsFileFailure(ini);
}

void TranslateMenus(QWidget *form)
{
    if (!form)
        return;
    auto translate = [](QAction *action) {
        const QString value = translateText(action->text());
        if (value != NoneValue)
            action->setText(value);
    };
    QList<QWidget *> menus;
    for (QMenuBar *bar : form->findChildren<QMenuBar *>())
        menus.append(bar);
    // Pop-up menus of the form; sub-menus are reached through their parent item.
    for (QMenu *menu : form->findChildren<QMenu *>())
        if (!menu->menuAction() || menu->menuAction()->associatedObjects().isEmpty())
            menus.append(menu);
    // Top-level entries are translated without condition, but entries one level down only if their
    // HelpContext is 1. For a menu bar, the first level is the menu titles and the second their
    // items; deeper levels are not walked.
    for (QWidget *menu : menus)
        for (QAction *first : menu->actions()) {
            translate(first);
            if (QMenu *sub = first->menu())
                for (QAction *second : sub->actions())
                    if (HelpContextOf(second) == 1)
                        translate(second);
        }
}
