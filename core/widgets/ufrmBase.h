#pragma once
#include <QList>
#include <QPointer>
#include <QWidget>

class TDBGrid;
class TPgQuery;
struct TGridDrawCell;
class TScreenRegistry;

// The text shown when a screen is opened without a database connection.
extern const QString LostConnectionText;

// True for the characters the numeric key filters let through: the digits and
// backspace, and with allowPoint also ".".
bool NumericKeyAllowed(QChar ch, bool allowPoint);

// The base of the working screens: refuses to open without a connection, disables its
// own main-menu item while it is open, applies the form settings when shown and saves
// them when closed, and keeps the loading and data-changed flags.
class TfrmBase : public QWidget
{
    Q_OBJECT
public:
    // owner is the main window for a screen opened from the menu, or the screen that
    // opened this one.
    explicit TfrmBase(QWidget *owner = nullptr);
    ~TfrmBase() override;

    QWidget *Owner() const { return FOwner; }
    // False when the creation found no connection; the screen is then closed and must
    // not be shown (see CreateScreen).
    bool Opened() const { return FOpened; }

    bool DataChanged() const { return FDataChanged; }
    void SetDataChanged(bool changed);
    bool FormLoading() const { return FFormLoading; }
    void SetFormLoading(bool loading) { FFormLoading = loading; }
    // Controls whose enabled state follows DataChanged (not owned).
    void AddDataControl(QWidget *control);
    QList<QWidget *> DataControls() const;

    // Key filters for edit fields.
    void RestrictNumerics(QWidget *edit);
    void RestrictFloats(QWidget *edit);

    // Colours a cell for the alternate-row look; for a screen's own cell painter.
    static void DrawAlternateRowCell(TDBGrid &grid, TPgQuery &dataSet, TGridDrawCell &cell);

    // Makes the screen, or gives nullptr (the screen already freed) when it refused to open.
    template <class TScreen>
    static QWidget *CreateScreen(QWidget *owner)
    {
        auto *screen = new TScreen(owner);
        if (!screen->Opened()) {
            delete screen;
            return nullptr;
        }
        return screen;
    }

public slots:
    // The shared change handler of edit fields.
    void CheckDataChange();

protected:
    virtual void FormShow();
    virtual void FormClose();
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool OwnedByMainWindow() const;
    void SetOwnMenuItemEnabled(bool enabled);

    QPointer<QWidget> FOwner;
    bool FOpened = false;
    bool FShown = false;
    bool FClosed = false;
    bool FDataChanged = false;
    bool FFormLoading = false;
    QList<QPointer<QWidget>> FDataControls;
    QList<QPointer<QWidget>> FNumericEdits;
    QList<QPointer<QWidget>> FFloatEdits;
};
