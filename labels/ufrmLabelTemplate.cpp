/*
 * Edits one label template: its type, size, flags and two printer texts that can only be replaced
 * by uploading a file. The opener sets EditMode and TemplateID first; FormShow then loads the
 * record for an edit, and btnSaveClick gathers the fields into a record for TCLabelTemplates. Each
 * text lives twice, as readable text in a box and as hex in a member, and it is the hex that gets
 * saved. After a successful save TemplateID holds the record's ID and the form closes with mrOk.
 */
#include "labels/ufrmLabelTemplate.h"

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/util/uStrings.h"
#include "labels/uLabelTemplates.h"
#include "labels/uTemplateTypes.h"
#include "platform/db/pgquery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString kPrnFilter = QStringLiteral("Zebra PRN template files (*.prn);;All files (*.*)");

// The range keeps sizes between 0 and 9999; a larger value set from code is cut to 9999.
QSpinBox *millimetres(QWidget *parent, const char *name)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, 9999);
    return box;
}

// Read-only because typing would change the box but not the hex that is saved. Wrapping is off so
// that each line of the printer file stays one line on screen.
QPlainTextEdit *readOnlyText(QWidget *parent, const char *name)
{
    auto *text = new QPlainTextEdit(parent);
    text->setObjectName(QString::fromLatin1(name));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    return text;
}

} // namespace

TfrmLabelTemplate::TfrmLabelTemplate(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmLabelTemplate"));
    setWindowTitle(QStringLiteral("Label Template"));
    setWindowFlag(Qt::Window);
    // The opener owns the editor and frees it after ShowModal.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Stops before any widget is made, which leaves the form empty.
    if (!Opened())
        return;
    FQuery = new TPgQuery(&dmMain->dbMain(), this);

    auto *props = new QGroupBox(QStringLiteral(" Label Template Properties "), this);
    props->setObjectName(QStringLiteral("grpProperties"));
    FType = new QComboBox(props);
    FType->setObjectName(QStringLiteral("cmbTemplateTypes"));
    // The list offers the known types, yet other text can be typed, so a template may carry a type
    // the table does not know.
    FType->setEditable(true);
    for (const TLabelTemplateType &t : LabelTemplateTypes())
        FType->addItem(t.Name);
    // Starts with no type chosen. Otherwise the first entry, DESPATCH, would be selected without
    // the user having picked it.
    FType->setCurrentIndex(-1);
    FType->lineEdit()->setMaxLength(30);
    FDesc = new QLineEdit(props);
    FDesc->setObjectName(QStringLiteral("edtDescription"));
    FDesc->setMaxLength(50);
    FLength = millimetres(props, "edtLength");
    FWidth = millimetres(props, "edtWidth");
    FGap = millimetres(props, "edtGap");
    FAppendHeader = new QCheckBox(QStringLiteral("Append ZPL header"), props);
    FAppendHeader->setObjectName(QStringLiteral("chkAppendZPLHeader"));
    FAppendHeader->setToolTip(
        QStringLiteral("If ticked, a ZPL1 formatted header will be appended to the template during printing"));
    FEnabled = new QCheckBox(QStringLiteral("Enabled"), props);
    FEnabled->setObjectName(QStringLiteral("chkEnabled"));
    FDefault = new QCheckBox(QStringLiteral("Set as default (does not apply to DESPATCH types)"), props);
    FDefault->setObjectName(QStringLiteral("chkDefault"));
    FDefault->setToolTip(QStringLiteral(
        "If the label type is despatch, then this template will be automatically linked to new locations."));
    auto *save = new QPushButton(QStringLiteral("Save"), props);
    save->setObjectName(QStringLiteral("btnSave"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), props);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Type"), FType);
    form->addRow(QStringLiteral("Description"), FDesc);
    form->addRow(QStringLiteral("Length (mm)"), FLength);
    form->addRow(QStringLiteral("Width (mm)"), FWidth);
    form->addRow(QStringLiteral("Gap (mm)"), FGap);
    auto *propsLayout = new QVBoxLayout(props);
    propsLayout->addLayout(form);
    propsLayout->addWidget(FAppendHeader);
    propsLayout->addWidget(FEnabled);
    propsLayout->addWidget(FDefault);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    propsLayout->addLayout(buttons);

    auto *content = new QGroupBox(QStringLiteral(" Template Content "), this);
    content->setObjectName(QStringLiteral("grpTemplateContent"));
    auto *upload = new QPushButton(QStringLiteral("Upload PRN file..."), content);
    upload->setObjectName(QStringLiteral("btnUploadPRNFile"));
    FTemplateText = readOnlyText(content, "mmTemplate");
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->addWidget(upload, 0, Qt::AlignLeft);
    contentLayout->addWidget(FTemplateText);

    auto *formGroup = new QGroupBox(QStringLiteral(" Template Form "), this);
    formGroup->setObjectName(QStringLiteral("grpTemplateForm"));
    auto *uploadForm = new QPushButton(QStringLiteral("Upload PRN file..."), formGroup);
    uploadForm->setObjectName(QStringLiteral("btnUploadTemplateForm"));
    FFormText = readOnlyText(formGroup, "mmTemplateForm");
    auto *formLayout = new QVBoxLayout(formGroup);
    formLayout->addWidget(uploadForm, 0, Qt::AlignLeft);
    formLayout->addWidget(FFormText);

    auto *texts = new QVBoxLayout;
    texts->addWidget(content, 1);
    texts->addWidget(formGroup, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(props);
    layout->addLayout(texts, 1);
    resize(900, 560);

    // The activated signal comes from a choice by the user, not from setCurrentIndex. Loading a
    // template in FormShow therefore does not replace its stored sizes with the type's proposal.
    connect(FType, &QComboBox::activated, this, [this] { cmbTemplateTypesChange(); });
    connect(save, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(upload, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), kPrnFilter);
        // The dialog gives an empty name when it is cancelled, and the present text is then kept.
        if (!file.isEmpty())
            LoadPRNFile(file);
    });
    connect(uploadForm, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), kPrnFilter);
        if (!file.isEmpty())
            LoadTemplateFormFile(file);
    });
}

TfrmLabelTemplate::~TfrmLabelTemplate() = default;

void TfrmLabelTemplate::FormShow()
{
    TModalForm::FormShow();
    // In any other mode nothing is loaded and the fields stay as the constructor left them.
    if (EditMode == QLatin1String("EDIT")) {
        ShowErrorsOf([this] {
            TLabelTemplateRecord record;
            TCLabelTemplates templates(*gCore, *FQuery);
            // When the template cannot be loaded, the fields are left untouched.
            if (!templates.Load(TemplateID, record))
                return;
            // For a type outside the list findText gives -1, which clears the selection; the
            // stored name is then put in as free text. Without that step such a template would
            // show no type and lose it on the next save.
            FType->setCurrentIndex(FType->findText(record.TemplateType));
            if (FType->currentIndex() < 0)
                FType->setEditText(record.TemplateType);
            FDesc->setText(record.TemplateDesc);
            FLength->setValue(record.LabelLength);
            FWidth->setValue(record.LabelWidth);
            FGap->setValue(record.LabelGap);
            FDefault->setChecked(record.IsDefault);
            FAppendHeader->setChecked(record.AppendZPLHeader);
            FEnabled->setChecked(record.Enabled);
            // Kept exactly as stored and handed back by btnSaveClick, so a save without an upload
            // does not send the text through a conversion. The boxes only get a readable copy.
            FTemplateDataHex = record.TemplateDataHex;
            FFormDataHex = record.FormDataHex;
            FTemplateText->setPlainText(HexToStr(FTemplateDataHex));
            FFormText->setPlainText(HexToStr(FFormDataHex));
            // Goes back with the record on saving, as the state the edit started from.
            FLoaded = record.Loaded;
        });
    }
    SetFormLoading(false);
}

void TfrmLabelTemplate::cmbTemplateTypesChange()
{
    // The lookup needs the exact name. Choosing SKU proposes 34, 74 and 3, while PALLET HU has no
    // proposal and leaves the sizes already entered.
    const TLabelTemplateType *type = FindLabelTemplateType(FType->currentText());
    if (!type || !type->HasProposal)
        return;
    FLength->setValue(type->LabelLength);
    FWidth->setValue(type->LabelWidth);
    FGap->setValue(type->LabelGap);
}

// A null string tells both callers that the file could not be opened and that the user has been
// told. The file is closed when the local QFile goes out of scope.
QString TfrmLabelTemplate::ReadPrinterFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // Both values go in with one arg call, so a file name that itself contains "%2" is not
        // filled in a second time.
        ShowError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
        return QString();
    }
    return TCLabelTemplates::KeptFileText(file.readAll());
}

// Box and hex are both made from the same kept text, so what is shown matches what will be saved.
// Nothing reaches the database until Save, and a failed read leaves the previous template in
// place.
void TfrmLabelTemplate::LoadPRNFile(const QString &fileName)
{
    const QString kept = ReadPrinterFile(fileName);
    if (kept.isNull())
        return;
    FTemplateText->setPlainText(kept);
    FTemplateDataHex = TCLabelTemplates::StoredHex(kept);
}

// Works as LoadPRNFile does, but on the form text; the two texts are replaced independently of
// each other.
void TfrmLabelTemplate::LoadTemplateFormFile(const QString &fileName)
{
    const QString kept = ReadPrinterFile(fileName);
    if (kept.isNull())
        return;
    FFormText->setPlainText(kept);
    FFormDataHex = TCLabelTemplates::StoredHex(kept);
}

void TfrmLabelTemplate::btnSaveClick()
{
    ShowErrorsOf([this] {
        TLabelTemplateRecord record;
        record.TemplateID = TemplateID;
        record.TemplateType = FType->currentText();
        record.TemplateDesc = FDesc->text();
        record.LabelLength = FLength->value();
        record.LabelWidth = FWidth->value();
        record.LabelGap = FGap->value();
        record.IsDefault = FDefault->isChecked();
        record.AppendZPLHeader = FAppendHeader->isChecked();
        record.Enabled = FEnabled->isChecked();
        // Taken from the members and not from the text boxes, which are for display only.
        record.TemplateDataHex = FTemplateDataHex;
        record.FormDataHex = FFormDataHex;
        record.Loaded = FLoaded;
        TCLabelTemplates templates(*gCore, *FQuery);
        // A refused save keeps the form open with all entries, so the user can correct them and
        // try again.
        if (!templates.Save(EditMode, record))
            return;
        // Copied back before closing, so the opener can read the ID of the saved template from the
        // form.
        TemplateID = record.TemplateID;
        CloseWith(mrOk);
    });
}

// Uploaded texts and changed fields are simply dropped, since they exist only in this form until a
// save.
void TfrmLabelTemplate::btnCancelClick()
{
    CloseWith(mrCancel);
}
