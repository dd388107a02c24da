/*
 * Declares a list form that overrides the click handlers of TfrmListEdit and forwards ShowList to
 * ShowOptions, so a reload asked for by the base class runs the same query as the form's own.
 */
#pragma once
#include "core/widgets/ufrmListEdit.h"

class QLabel;
class QLineEdit;

// "Product dimensions": the named product dimension options, kept in the panel under
// the list.
class TfrmProductDimensions : public TfrmListEdit
{
    Q_OBJECT
public:
    explicit TfrmProductDimensions(QWidget *owner = nullptr);
    ~TfrmProductDimensions() override;

    TDBGrid *grdOptions() const { return FGrid; }
    TPgQuery *qryOptions() const { return FQuery; }
    QLineEdit *edtDescription() const { return FDescription; }
    QLineEdit *edtWeight() const { return FWeight; }
    QLineEdit *edtLength() const { return FLength; }
    QLineEdit *edtWidth() const { return FWidth; }
    QLineEdit *edtHeight() const { return FHeight; }
    QLabel *lblCube() const { return FCube; }

    void ShowOptions();
    void AddClick() override;
    void EditClick() override;
    void SaveClick() override;
    void DeleteClick() override;

protected:
    void FormShow() override;
    void ShowList() override { ShowOptions(); }

private:
    void UpdateCube();

    // The boxes and FCube are null until the constructor has passed its Opened() check.
    QLineEdit *FDescription = nullptr;
    QLineEdit *FWeight = nullptr;
    QLineEdit *FLength = nullptr;
    QLineEdit *FWidth = nullptr;
    QLineEdit *FHeight = nullptr;
    QLabel *FCube = nullptr;
    // ID of the option being edited, or 0 after AddClick; SaveClick uses it only while Editing()
    // is true.
    int FOptionID = 0;
};
