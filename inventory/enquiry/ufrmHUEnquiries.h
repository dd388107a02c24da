/*
 * Declares a master-detail screen built on five query and grid pairs: one for headers, one for
 * lines, and three for panels that a tick box can show. Filter() gathers the search controls into
 * one THUEnquiryFilter, and the after-scroll handlers are the place where a move in a grid reaches
 * the panels that depend on it. The menu handlers are public so that they can be called without
 * opening a menu, while the helpers that write and the look-ups of the current row stay private.
 */
#pragma once
#include "core/widgets/ufrmBase.h"
#include "inventory/enquiry/uHUEnquiry.h"

#include <array>
#include <functional>

// Forward declarations are enough here because these types appear only as pointers. A source file
// that calls into one of them has to include its real header.
class QAction;
class QCheckBox;
class QDialog;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "HU Enquiries": finds HUs, shows the current one's lines and, on request, its
// adjustments, movements and route; its menus correct the HU, its lines and its route.
class TfrmHUEnquiries : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmHUEnquiries(QWidget *owner = nullptr);
    ~TfrmHUEnquiries() override;

    // Shows a dialog the screen opens (the stock dialogs); tests may answer it.
    std::function<int(QDialog &dialog)> RunDialog;

    // These accessors return the form's own pointers, not copies. The members behind them start as
    // nullptr, so a caller gets null for anything that has not been created yet.
    TDBGrid *grdHUHeaders() const { return FHeaderGrid; }
    TDBGrid *grdHULines() const { return FLineGrid; }
    TDBGrid *grdHUAdjustments() const { return FAdjustmentGrid; }
    TDBGrid *grdHUMovements() const { return FMovementGrid; }
    TDBGrid *grdHURoutes() const { return FRouteGrid; }
    TPgQuery *qryHUHeaders() const { return FHeaders; }
    TPgQuery *qryHULines() const { return FLines; }
    TPgQuery *qryHUAdjustments() const { return FAdjustments; }
    TPgQuery *qryHUMovements() const { return FMovements; }
    TPgQuery *qryHURoutes() const { return FRoutes; }
    QMenu *HeaderPopup() const { return FHeaderPopup; }
    QMenu *DetailPopup() const { return FDetailPopup; }
    QMenu *RoutePopup() const { return FRoutePopup; }
    QAction *MenuItem(const QString &name) const;

    void btnShowClicked();
    void ShowHUHeaders();
    void ShowHULines();
    void ShowHURoutes();
    // Lines and the shown panels of the current unit again, after an action on it.
    void RefreshUnitPanels();
    void ShowHUAdjustments();
    void ShowHUMovements();
    THUEnquiryFilter Filter();

    // Enable the entries of the header and line menus.
    void ppHUHeaderPopup();
    void ppHUDetailPopup();

    void mnuChangePalletNumberClick();
    void mnuChangeDimensionClick();
    void mnuChangeNotesClick();
    void mnuClearNotesClick();
    void mnuArchiveDUClick();
    void mnuStockAdjustmentClick();
    void mnuRejectStockClick();
    void mnuChangeStatusClick();
    void mnuAssignUserToRouteClick();
    void mnuAssignPriorityToRouteClick();
    void mnuRemoveRouteUserClick();
    void mnuRemoveRoutePriorityClick();

protected:
    void FormShow() override;

private:
    void HeadersAfterScroll();
    void LinesAfterScroll();
    // The loader is passed as a pointer to a member function, so one helper can serve several
    // panels. It must return void and take no arguments, as ShowHUAdjustments, ShowHUMovements and
    // ShowHURoutes do.
    void ShowPanel(QCheckBox *tick, QGroupBox *panel, TPgQuery *query, void (TfrmHUEnquiries::*show)());
    bool HasHeader() const;
    bool HasLine() const;
    int CurrentHUID() const;
    int CurrentLineInt(const char *field) const;
    // Takes the tick box as an argument because adjustments and movements each have an item-only
    // box of their own.
    int ItemOnlyID(QCheckBox *tick) const;
    // Runs a header correction in one transaction and reloads the headers.
    template <class Work> bool WriteHeader(Work &&work, bool asInformation = false);
    // Like WriteHeader, this is a template declared without a body, so it can be instantiated only
    // where its definition is visible. The forwarding reference lets a handler pass a lambda
    // directly, without a std::function around it.
    template <class Work> void WriteRoute(Work &&work);

    TJHComboBox *FBuilding = nullptr, *FArea = nullptr, *FHUType = nullptr, *FStatus = nullptr, *FClient = nullptr,
                *FCustomer = nullptr, *FDep = nullptr;
    QLineEdit *FBin = nullptr, *FPallet = nullptr, *FHU = nullptr, *FNote1 = nullptr, *FNote2 = nullptr,
              *FDel = nullptr, *FPO = nullptr, *FStyle = nullptr, *FColour = nullptr, *FSize = nullptr, *FSKU = nullptr;
    std::array<QLineEdit *, 3> FItemAtt{};
    std::array<QLineEdit *, 3> FItemAttValue{};
    QCheckBox *FRoutedOnly = nullptr, *FMultiLine = nullptr, *FShowAdjustments = nullptr,
              *FShowMovements = nullptr, *FShowRoute = nullptr;
    QCheckBox *FAdjustmentsItemOnly = nullptr, *FMovementsItemOnly = nullptr;
    QRadioButton *FIncoming = nullptr, *FOutgoing = nullptr, *FBoth = nullptr;
    QGroupBox *FFilterPanel = nullptr, *FAdjustmentPanel = nullptr, *FMovementPanel = nullptr, *FRoutePanel = nullptr;
    QPushButton *FShow = nullptr;

    // FWork is the one query here with neither a grid nor an accessor.
    TPgQuery *FHeaders = nullptr, *FLines = nullptr, *FAdjustments = nullptr, *FMovements = nullptr,
             *FRoutes = nullptr, *FWork = nullptr;
    TDBGrid *FHeaderGrid = nullptr, *FLineGrid = nullptr, *FAdjustmentGrid = nullptr, *FMovementGrid = nullptr,
            *FRouteGrid = nullptr;
    QMenu *FHeaderPopup = nullptr, *FDetailPopup = nullptr, *FRoutePopup = nullptr;
};
