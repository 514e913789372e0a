/*
 * Builds page 采集 with fixed pixel geometry: an address row, a save-path row, the product list
 * panel and the log tab. The list panel's signals are passed on as the page's own, so a host
 * connects only to the page. The hosts' setters keep three flags, running_, collecting_ and
 * rechecking_, and each setter passes its state to the panel. enableRecheck then works out 复查 from
 * all three flags, so clearing one leaves 复查 off while another is still set. savePathParts_ is
 * derived only when the program sets the path; text typed into the box only emits savePathChanged.
 */
#include "gui/CollectPage.h"

#include "gui/AddressBox.h"
#include "gui/OperationLogView.h"
#include "gui/PageLoaderPlace.h"
#include "gui/ProductListPanel.h"
#include "gui/QtText.h"
#include "gui/dialogs/MessageBox.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace gui {

namespace {

// A framed caption box in front of a text box.
QLabel* CaptionBox(QWidget* parent, const char* frameName, const char* labelName,
                   const QString& caption, const QRect& place) {
    // The frame sits at `place` and the label fills it from the frame's origin, so the caption
    // takes the whole box.
    auto* frame = new QFrame(parent);
    frame->setObjectName(frameName);
    frame->setGeometry(place);
    auto* label = new QLabel(caption, frame);
    label->setObjectName(labelName);
    label->setGeometry(0, 0, place.width(), place.height());
    label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    // The label is returned so that its caption can be changed later, as switchMode does for the
    // address caption.
    return label;
}

} // namespace

CollectPage::CollectPage(collect::ProductList& list, QWidget* parent)
    : QWidget(parent), list_(list),
      savePathDialog_("通用对话框1", "逗号分隔符文件(*.csv)|*.csv", ".csv") {
    setObjectName("CollectPage");
    buildAddressRow();
    buildSavePathRow();
    listPanel_ = new ProductListPanel(list_, this);
    // The rows are 30 pixels tall at y=2 and y=37, so the list starts 6 pixels below the second
    // row (37+30=67, then 73). It ends at 73+248=321, and the log tabs start at 326.
    listPanel_->setGeometry(7, 73, 687, 248);
    // Each list-panel signal is connected to the page's own signal of the same meaning, which the
    // page emits in turn.
    connect(listPanel_, &ProductListPanel::startClicked, this, &CollectPage::startClicked);
    connect(listPanel_, &ProductListPanel::pauseClicked, this, &CollectPage::pauseClicked);
    connect(listPanel_, &ProductListPanel::stopClicked, this, &CollectPage::stopClicked);
    connect(listPanel_, &ProductListPanel::completionTriggerClicked, this,
            &CollectPage::completionTriggerClicked);
    connect(listPanel_, &ProductListPanel::excelExportRequested, this,
            &CollectPage::excelExportRequested);
    buildLogTabs();
}

void CollectPage::buildAddressRow() {
    // Captions are 110 wide at x=7, and the text boxes start at x=122, leaving a 5-pixel gap.
    addressLabel_ = CaptionBox(this, "图片框2", "透明标签1", "商品地址：", QRect(7, 2, 110, 30));
    addressBox_ = new AddressBox(this);
    addressBox_->setGeometry(122, 2, 448, 30);
    addButton_ = new QPushButton("添加到列表", this);
    addButton_->setObjectName("添加到列表");
    addButton_->setGeometry(577, 2, 80, 30);
    auto* loginButton = new QPushButton("登陆", this);
    loginButton->setObjectName("按钮3");
    loginButton->setToolTip("登陆阿里巴巴");
    loginButton->setGeometry(660, 2, 32, 30);
    // The page-loader place gets no geometry here; pageLoader() reaches its client through it.
    pageLoaderPlace_ = new PageLoaderPlace(this);
    connect(addButton_, &QPushButton::clicked, this, &CollectPage::addToListClicked);
    connect(loginButton, &QPushButton::clicked, this, &CollectPage::loginClicked);
}

void CollectPage::buildSavePathRow() {
    CaptionBox(this, "画板1", "透明标签5", "保存路径：", QRect(7, 37, 110, 30));
    savePathBox_ = new QLineEdit(this);
    savePathBox_->setObjectName("编辑框3");
    savePathBox_->setGeometry(122, 37, 449, 30);
    changeButton_ = new QPushButton("更改", this);
    changeButton_->setObjectName("添加到列表2");
    changeButton_->setGeometry(578, 37, 80, 30);
    // Beside 更改 as 登陆 is beside 添加到列表: the list below is what it re-checks.
    recheckButton_ = new QPushButton("复查", this);
    recheckButton_->setObjectName("复查");
    recheckButton_->setToolTip("复查列表中的宝贝：价格、库存、SKU 和图片有无变化");
    recheckButton_->setGeometry(660, 37, 32, 30);
    connect(changeButton_, &QPushButton::clicked, this, &CollectPage::chooseSavePath);
    connect(recheckButton_, &QPushButton::clicked, this, &CollectPage::recheckClicked);
    connect(savePathBox_, &QLineEdit::textChanged, this, &CollectPage::savePathChanged);
}

void CollectPage::buildLogTabs() {
    logTabs_ = new QTabWidget(this);
    logTabs_->setObjectName("选择夹1");
    logTabs_->setGeometry(7, 326, 688, 136);
    log_ = new OperationLogView;
    logTabs_->addTab(log_, "操作记录");
}

PageLoaderClient* CollectPage::pageLoader() const {
    return pageLoaderPlace_->client();
}

std::string CollectPage::addressText() const {
    // The box holds Unicode text, which ToGbk turns into the GBK string callers expect.
    return ToGbk(addressBox_->text());
}

collect::CollectionMode CollectPage::collectionMode() const {
    return addressBox_->mode();
}

void CollectPage::switchMode(collect::CollectionMode mode, const QString& addressCaption) {
    addressLabel_->setText(addressCaption);
    addressBox_->switchMode(mode);
}

void CollectPage::appendLogLine(const std::string& line) {
    log_->appendLine(line);
}

std::string CollectPage::savePathText() const {
    return ToGbk(savePathBox_->text());
}

void CollectPage::setDefaultSavePath(const std::string& path) {
    // setText also emits savePathChanged through textChanged, but only when the text differs and
    // before the parts are updated. The explicit emit below comes after savePathParts_ is set, so
    // listeners see matching parts.
    savePathBox_->setText(FromGbk(path));
    savePathParts_ = settings::DeriveSavePathParts(path);
    emit savePathChanged();
}

void CollectPage::chooseSavePath() {
    const QString chosen = savePathDialog_.save(window());
    // An empty result from the dialog, as on cancel, changes nothing.
    if (chosen.isEmpty())
        return;
    // ApplyChosenSavePath decides the text, the parts and any message, so the box may show
    // something other than the chosen file.
    const settings::ChosenSavePath outcome = settings::ApplyChosenSavePath(ToGbk(chosen));
    savePathBox_->setText(FromGbk(outcome.pathText));
    savePathParts_ = outcome.parts;
    emit savePathChanged();
    // The message, if any, comes after the box and its parts have been updated.
    if (!outcome.message.empty())
        MessageBox::show(FromGbk(outcome.message), "提示");
}

void CollectPage::setRunning(bool running) {
    // setRunning and setRechecking both switch the add and change buttons; setCollecting leaves
    // them alone.
    running_ = running;
    listPanel_->setRunning(running);
    addButton_->setEnabled(!running);
    changeButton_->setEnabled(!running);
    enableRecheck();
}

void CollectPage::setCollecting(bool collecting) {
    collecting_ = collecting;
    listPanel_->setCollecting(collecting);
    enableRecheck();
}

void CollectPage::setRechecking(bool rechecking) {
    rechecking_ = rechecking;
    listPanel_->setRechecking(rechecking);
    addButton_->setEnabled(!rechecking);
    changeButton_->setEnabled(!rechecking);
    enableRecheck();
}

void CollectPage::enableRecheck() {
    // This is the same condition as listFree: 复查 is on only while all three flags are false.
    recheckButton_->setEnabled(!running_ && !collecting_ && !rechecking_);
}

void CollectPage::setPauseCaption(const QString& caption) {
    listPanel_->setPauseCaption(caption);
}

void CollectPage::clickCompletionTrigger() {
    listPanel_->clickCompletionTrigger();
}

void CollectPage::setExcelExportRunning(bool running) {
    listPanel_->setExcelExportRunning(running);
}

void CollectPage::setDuplicateCheck(std::function<collect::DuplicateCheck()> check) {
    // The function is moved into the panel, which calls it later, each time it needs the duplicate
    // rule.
    listPanel_->setDuplicateCheck(std::move(check));
}

} // namespace gui
