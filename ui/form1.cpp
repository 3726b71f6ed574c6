/*
 * Builds and runs the editor's main window. The constructor lays out every control from the local
 * design tables in twips, sets the tab order and connects the signals. startUp, called afterwards,
 * installs the roster, restores the saved paths, fills the value labels and checks the first slot,
 * which loads it. The save path box Text1 feeds m_saveBuffer through a SavePathWatch. The chosen
 * slot's values flow from that buffer into m_slotValues, the scroll bars and their labels, and
 * scroll bar moves write back into m_slotValues, which commitSlot hands to CommitSlot. Options,
 * scroll bars, boxes and buttons are kept in arrays indexed by their design number.
 */
#include "form1.h"

#include "choosertargets.h"
#include "costumeops.h"
#include "costumeprogress.h"
#include "chartable.h"
#include "datafiles.h"
#include "focusscrollbar.h"
#include "fonts.h"
#include "form2.h"
#include "form3.h"
#include "form4.h"
#include "foundgame.h"
#include "message.h"
#include "nameboxmarks.h"
#include "namewrite.h"
#include "pathdrop.h"
#include "picturebuttons.h"
#include "rosterfile.h"
#include "scriptlauncher.h"
#include "savepathwatch.h"
#include "selectors.h"
#include "settings.h"
#include "twips.h"
#include "writenote.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

namespace {

// The window's design, in twips: left, top, width, height.
struct Place {
    int left, top, width, height;
};

// name becomes the label's object name; labels built from this table are not kept in members and
// are found by that name when needed.
struct LabelDesign {
    const char *name;
    const char *caption;
    Place place;
};

// number gives the object name Command<number> and the button's index in m_command.
struct ButtonDesign {
    int number;
    const char *caption;
    Place place;
};

// number gives the object name Text<number> and the box's index in m_text.
struct TextDesign {
    int number;
    Place place;
    int maxLength;   // 0: no limit
};

// number gives the object name HScroll<number> and indexes both m_hscroll and m_valueLabel. A null
// heading means the selector has no heading label, and headingWidth is that label's width in
// twips.
struct ScrollDesign {
    int number;
    Place place;
    const char *valueLabel;
    Place labelPlace;
    const char *heading;
    const char *headingCaption;
    int headingWidth;
};

// Shared by the five buttons of the bottom row.
constexpr int bottomRowTop = 8640;

const LabelDesign labelDesigns[] = {
    {"Label6", "自定义存档：", {1920, 120, 1335, 255}},
    {"Label34", "地址：", {1920, 480, 735, 255}},
    {"Label35", "值：", {1920, 840, 735, 255}},
    {"label2", "武将外型：", {240, 1680, 1335, 255}},
    {"Label21", "武将名字：", {8760, 2040, 1095, 255}},
    {"Label31", "注意：占用的是新女（男）的背景，大小必须为640 X 480的JPG图片，最好不要超过68.3K（新男59.5K） ↓",
     {4800, 3840, 5655, 375}},
    {"Label30", "背景图自定义：", {4800, 4320, 1575, 255}},
    {"Label32(0)", "新女：", {5280, 4800, 855, 375}},
    {"Label33(0)", "新男：", {5280, 5280, 855, 375}},
    {"Label29", "注意：使用的是新女的头像，大小必须为104 X 138的BMP头像↓", {4800, 5760, 5415, 375}},
    {"Label28", "小头像自定义：", {4680, 6000, 1335, 255}},
    {"Label32(1)", "新女：", {5280, 6480, 855, 375}},
    {"Label33(1)", "新男：", {5280, 6960, 855, 375}},
    {"Label27", "★第一次修改服装请先点击“备份服装文件”，以后不用再点★", {4800, 7320, 5775, 375}},
    {"Label26", "游戏执行文件路径：", {4560, 7800, 1815, 255}},
    {"Label10", "存档文件路径：", {4920, 8160, 1335, 255}},
};

// The order of this table does not matter for keyboard focus; tabOrder alone sets it.
const ButtonDesign buttonDesigns[] = {
    {20, "确定修改", {1920, 1200, 1455, 375}},
    {4, "支持汉字列表", {8760, 2760, 1575, 375}},
    {9, "修改名字", {8760, 3240, 1575, 375}},
    {12, "…", {9960, 4320, 495, 255}},
    {13, "还原背景", {6360, 4680, 1575, 375}},
    {10, "确认修改背景图片", {8760, 4680, 1815, 375}},
    {16, "还原背景", {6360, 5160, 1575, 375}},
    {15, "确认修改背景图片", {8760, 5160, 1815, 375}},
    {8, "…", {9960, 6000, 495, 255}},
    {11, "还原头像", {6360, 6360, 1575, 375}},
    {7, "确认修改头像", {8760, 6360, 1815, 375}},
    {17, "还原头像", {6360, 6840, 1575, 375}},
    {18, "确认修改头像", {8760, 6840, 1815, 375}},
    {6, "…", {10080, 7800, 495, 255}},
    {2, "…", {10080, 8160, 495, 255}},
    {19, "武器位置修正(&W)", {1200, bottomRowTop, 1815, 375}},
    {14, "关于(&G)", {3120, bottomRowTop, 1575, 375}},
    {5, "备份服装文件(&B)", {4800, bottomRowTop, 2415, 375}},
    {1, "确认修改(&Q)", {7320, bottomRowTop, 1695, 375}},
    {3, "退出(&T)", {9120, bottomRowTop, 1575, 375}},
};

// The limits keep the byte address box Text12 to 5 characters, the value box Text11 to 2, and each
// name box Text2 to Text5 to a single character.
const TextDesign textDesigns[] = {
    {12, {2640, 480, 735, 270}, 5},
    {11, {2640, 840, 735, 270}, 2},
    {2, {8760, 2400, 375, 330}, 1},
    {3, {9120, 2400, 375, 330}, 1},
    {4, {9480, 2400, 375, 330}, 1},
    {5, {9840, 2400, 375, 330}, 1},
    {10, {6000, 4320, 3855, 270}, 0},
    {9, {6000, 6000, 3855, 270}, 0},
    {7, {6240, 7800, 3735, 270}, 0},
    {1, {6240, 8160, 3735, 270}, 0},
    // Hidden boxes: Text8 tells the file chooser which box to fill, Text6 holds the
    // quote character of generated script lines.
    {8, {3720, 1440, 1455, 615}, 0},
    {6, {8880, 12360, 495, 270}, 0},
};

// Selector, its value label, and its heading 240 twips above it.
const ScrollDesign scrollDesigns[] = {
    {1, {240, 2040, 4335, 255}, "Label1", {1920, 1680, 1455, 375}, nullptr, nullptr, 0},
    {2, {4680, 360, 1815, 255}, "Label4", {4680, 720, 1335, 255}, "Label5", "使用武器：", 1335},
    {3, {4680, 1320, 1815, 255}, "Label8", {4680, 1680, 1335, 255}, "Label7", "使用技能：", 1335},
    {4, {4680, 2280, 1815, 255}, "Label9", {4680, 2640, 855, 255}, "Label3", "声音：", 855},
    {10, {4680, 3240, 1815, 255}, "Label23", {4680, 3600, 855, 255}, "Label22", "性别：", 855},
    {5, {6720, 360, 1815, 255}, "Label12", {6720, 720, 855, 255}, "Label11", "体力：", 855},
    {6, {6720, 1320, 1815, 255}, "Label15", {6720, 1680, 975, 255}, "Label13", "无双：", 855},
    {7, {6720, 2280, 1815, 255}, "Label16", {6720, 2640, 975, 255}, "Label14", "攻击力：", 1095},
    {8, {6720, 3240, 1815, 255}, "Label18", {6720, 3600, 975, 255}, "Label17", "防御力：", 1095},
    {11, {8760, 360, 1815, 255}, "Label25", {8760, 720, 1935, 375}, "Label24", "服装：", 855},
    {9, {8760, 1320, 1815, 255}, "Label20", {8760, 1680, 855, 255}, "Label19", "道具数：", 1095},
};

// The picture rows: a region's import button, the box that names its source (shared by the
// two rows of a kind), and its restore button on the same row.
struct PictureRow {
    pictures::Region region;
    int importButton;
    int sourceBox;
    int restoreButton;
};
// Both background rows read their source from Text10 and both portrait rows from Text9, so one
// chosen file can go to either the female or the male region.
constexpr PictureRow pictureRows[] = {
    {pictures::Region::NewFemaleBackground, 10, 10, 13},
    {pictures::Region::NewMaleBackground, 15, 10, 16},
    {pictures::Region::NewFemalePortrait, 7, 9, 11},
    {pictures::Region::NewMalePortrait, 18, 9, 17},
};

// Every name must match a control that buildControls created, otherwise the assertion in
// setTabOrder fires. Command1 comes first, which is why startUp gives it the focus.
const char *const tabOrder[] = {
    "Command1", "HScroll1", "HScroll2", "HScroll3", "Option1", "Option2", "Option3", "Option4", "Text1",
    "Command2", "Command3", "HScroll4", "HScroll5", "HScroll6", "HScroll7", "HScroll8", "HScroll9", "Text2",
    "Text3", "Text4", "Text5", "Command4", "HScroll10", "Command5", "Text7", "HScroll11", "Command6",
    "Command7", "Text9", "Command8", "Command9", "Command10", "Command11", "Text10", "Command12", "Command13",
    "Command14", "Command15", "Command16", "Command17", "Command18", "Command19", "Text11", "Text12",
    "Command20",
};

constexpr int clientWidth = 10770;
constexpr int clientHeight = 9105;

QRect rectOf(const Place &p)
{
    return twips::rect(p.left, p.top, p.width, p.height);
}

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &caption, const Place &place)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(rectOf(place));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QFrame *makeLine(QWidget *parent, const QRect &rect, const QColor &colour)
{
    auto *line = new QFrame(parent);
    line->setGeometry(rect);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    line->setAutoFillBackground(true);
    return line;
}

// An etched line: a dark line with a white line just under it.
void makeSeparator(QWidget *parent, int top)
{
    // The etched line runs from 4560 twips to the window's right edge at 10800 twips, across the
    // right half only.
    const QRect line = twips::rect(4560, top, 10800 - 4560, 15);
    makeLine(parent, QRect(line.x(), line.y(), line.width(), 1), QColor(0x80, 0x80, 0x80));
    makeLine(parent, QRect(line.x(), line.y() + 1, line.width(), 1), Qt::white);
}

// The player's own picture in AppDir\previews replaces the built-in one.
QPixmap previewPicture(const QString &appDir, int appearance)
{
    const QPixmap picture(rosterfile::playerPreview(appDir, appearance));
    // If the player's picture fails to load, the built-in preview for that appearance is used.
    return picture.isNull() ? QPixmap(datafiles::preview(appearance)) : picture;
}

// A preview picture decodes its JPEG when it is first shown on screen, so start-up and
// quick scrolling decode only what the player actually sees.
class PreviewLabel : public QLabel {
public:
    PreviewLabel(int appearance, const QString &appDir, QWidget *parent)
        : QLabel(parent), m_appearance(appearance), m_appDir(appDir) {}

protected:
    void showEvent(QShowEvent *event) override
    {
        // The picture is decoded only once, because later shows find the pixmap already set. If
        // both sources fail, the pixmap stays null and the next show tries again.
        if (pixmap().isNull())
            setPixmap(previewPicture(m_appDir, m_appearance));
        QLabel::showEvent(event);
    }

private:
    int m_appearance;
    QString m_appDir;
};

} // namespace

Form1::Form1(QString appDir, MessageSink &messages, QWidget *parent)
    : QWidget(parent)
    , m_appDir(std::move(appDir))
    , m_messages(messages)
    , m_backups(m_appDir)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Varnow自建武将修改器4.2DOZ版"));
    setFont(fonts::song(9));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The client area is sized in twips and converted to pixels, like every control inside it.
    resize(twips::toPixels(clientWidth), twips::toPixels(clientHeight));

    buildControls();
    setTabOrder();
    connectControls();
    // The launcher must be in place before any button can be pressed, because commitSlot and
    // costumeBackup dereference m_launcher.
    useScriptLauncher(costume::makeScriptLauncher(this));

    m_writeNote = new WriteNote(this);

    // The window is centred on the primary screen's available area; with no screen it stays where
    // Qt placed it.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = rect();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    for (int i = 1; i <= 4; ++i) {
        auto *option = new QRadioButton(QStringLiteral("自建武将%1").arg(i), this);
        option->setObjectName(QStringLiteral("Option%1").arg(i));
        // Each option sits 360 twips below the previous one: Option1 at 240 twips and Option4 at
        // 1320.
        option->setGeometry(twips::rect(360, 240 + 360 * (i - 1), 1215, 255));
        m_option[i] = option;
    }

    for (const LabelDesign &design : labelDesigns)
        makeLabel(this, QString::fromUtf8(design.name), QString::fromUtf8(design.caption), design.place);
    // Label27 comes from labelDesigns, and the lookup relies on that name existing; its text is
    // turned red.
    auto *reminder = findChild<QLabel *>(QStringLiteral("Label27"));
    QPalette red = reminder->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    reminder->setPalette(red);

    for (const ScrollDesign &design : scrollDesigns) {
        auto *bar = new FocusScrollBar(Qt::Horizontal, this);
        bar->setObjectName(QStringLiteral("HScroll%1").arg(design.number));
        bar->setGeometry(rectOf(design.place));
        // The page step of 1 keeps a click beside the handle to one step; FocusScrollBar gives the
        // Page keys their larger steps.
        bar->setRange(0, selectors::maximum(design.number));
        bar->setPageStep(1);
        bar->setFocusPolicy(Qt::StrongFocus);
        m_hscroll[design.number] = bar;
        // Value labels show their own names until start-up replaces them.
        m_valueLabel[design.number] = makeLabel(this, QString::fromUtf8(design.valueLabel),
                                              QString::fromUtf8(design.valueLabel), design.labelPlace);
        // A heading sits 240 twips above its selector, with the same left edge.
        if (design.heading) {
            makeLabel(this, QString::fromUtf8(design.heading), QString::fromUtf8(design.headingCaption),
                      {design.place.left, design.place.top - 240, design.headingWidth, 255});
        }
    }
    // The appearance label uses a large bold Kai face and shows the text for appearance 0 until a
    // slot is loaded.
    m_valueLabel[1]->setFont(fonts::kai(15.75, true));
    m_valueLabel[1]->setText(selectors::text(1, 0));

    for (const TextDesign &design : textDesigns) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text%1").arg(design.number));
        box->setGeometry(rectOf(design.place));
        if (design.maxLength > 0)
            box->setMaxLength(design.maxLength);
        m_text[design.number] = box;
    }
    // Only the first name box starts enabled; nameBoxChanged enables each following box once the
    // one before it holds a character.
    for (int n = 2; n <= 5; ++n) {
        m_text[n]->setFont(fonts::song(12));
        m_text[n]->setEnabled(n == 2);
    }
    // NameBoxMarks receives the four name boxes Text2 to Text5 in position order.
    m_nameMarks = std::make_unique<NameBoxMarks>(std::array{m_text[2], m_text[3], m_text[4], m_text[5]});
    // Text8 holds its own name until openChooser writes a target number into it.
    m_text[8]->setText(QStringLiteral("Text8"));
    m_text[6]->setText(QStringLiteral("\""));
    m_text[8]->hide();
    m_text[6]->hide();
    // Only the four path boxes, for the save file, the game file and the two picture sources,
    // accept dropped paths.
    PathDrop::install({m_text[1], m_text[7], m_text[9], m_text[10]});

    for (const ButtonDesign &design : buttonDesigns) {
        auto *button = new QPushButton(QString::fromUtf8(design.caption), this);
        button->setObjectName(QStringLiteral("Command%1").arg(design.number));
        button->setGeometry(rectOf(design.place));
        // No button becomes the default, so pressing Enter in a box presses nothing.
        button->setAutoDefault(false);
        m_command[design.number] = button;
    }

    // One hidden preview label exists per appearance. Image 0 sits at 120 twips and every other
    // image at 240, all at the same top.
    for (int i = 0; i < int(m_image.size()); ++i) {
        auto *image = new PreviewLabel(i, m_appDir, this);
        image->setObjectName(QStringLiteral("Image1(%1)").arg(i));
        image->setGeometry(twips::rect(i == 0 ? 120 : 240, 2400, 4320, 6180));
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        image->hide();
        m_image[i] = image;
    }

    // One separator sits above the path rows at 7800 twips and one above the bottom row at 8640.
    makeSeparator(this, 7680);
    makeSeparator(this, 8520);
}

void Form1::setTabOrder()
{
    QWidget *previous = nullptr;
    for (const char *name : tabOrder) {
        // Unlike designcontrols::setTabOrder, this search is recursive, so it would also find
        // nested controls.
        auto *widget = findChild<QWidget *>(QString::fromUtf8(name));
        Q_ASSERT(widget);
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void Form1::connectControls()
{
    for (int i = 1; i <= 4; ++i) {
        // toggled fires for the option that loses the check as well as for the one that gains it,
        // so only the newly checked option loads its slot.
        connect(m_option[i], &QRadioButton::toggled, this, [this, i](bool chosen) {
            if (chosen)
                loadSlot(i);
        });
    }
    // The first callback rereads the save file whenever the path changes and reports whether it
    // could be read; the second only shows the missing-file message.
    m_savePathWatch = new SavePathWatch(m_text[1], [this] { return onSavePathChanged(); }, [this] { reportMissingSave(); });
    // Every selector's move updates its label and, where the selector has a save entry,
    // m_slotValues.
    for (int s = 1; s <= selectors::count; ++s)
        connect(m_hscroll[s], &QScrollBar::valueChanged, this, [this, s] { showSelection(s); });
    // Name positions 1 to 4 map to boxes Text2 to Text5, which is why the index is n + 1.
    for (int n = 1; n <= 4; ++n)
        connect(m_text[n + 1], &QLineEdit::textChanged, this, [this, n] { nameBoxChanged(n); });

    connect(m_command[1], &QPushButton::clicked, this, &Form1::commitSlot);
    connect(m_command[3], &QPushButton::clicked, this, &Form1::exitProgram);
    connect(m_command[4], &QPushButton::clicked, this, &Form1::openCharacterTable);
    connect(m_command[9], &QPushButton::clicked, this, &Form1::writeName);
    connect(m_command[20], &QPushButton::clicked, this, &Form1::editByte);
    // Each chooser target's "…" button opens the shared chooser with that target's number.
    for (const chooser::Target &t : chooser::targets)
        connect(m_command[t.button], &QPushButton::clicked, this, [this, n = t.number] { openChooser(n); });
    connect(m_command[14], &QPushButton::clicked, this, &Form1::openAbout);

    for (const PictureRow &row : pictureRows) {
        // Each row is captured by value, so each button keeps its own region and source box.
        connect(m_command[row.importButton], &QPushButton::clicked, this,
                [this, row] { importPicture(row.region, row.sourceBox); });
        connect(m_command[row.restoreButton], &QPushButton::clicked, this, [this, row] { restorePicture(row.region); });
    }
    connect(m_command[5], &QPushButton::clicked, this, &Form1::costumeBackup);
    connect(m_command[19], &QPushButton::clicked, this, &Form1::weaponFix);
}

void Form1::startUp()
{
    // A roster.txt in AppDir names the player's own game's officers and model files.
    if (std::optional<Message> problem = rosterfile::install(m_appDir))
        m_messages.show(*problem);
    // Every separator of the line would fill both boxes; only the last one's split is
    // applied, so the save path is checked once, whatever the line holds.
    if (const std::optional<QString> line = settings::readLine(m_appDir)) {
        // Only the split at the line's last separator is used, filling the save path and the game
        // path.
        if (const std::optional<settings::Split> split = settings::lastSplit(*line)) {
            m_text[1]->setText(split->savePath);
            m_text[7]->setText(split->gamePath);
        }
    }
    // The labels are filled once so that each shows its selector's text before any slot is loaded.
    for (int s = 1; s <= selectors::count; ++s)
        showSelection(s);
    // Checking Option1 fires toggled, which loads slot 1 from the save path restored above.
    m_option[1]->setChecked(true);
    m_command[1]->setFocus();   // the first control of the tab order
}

void Form1::offerFoundGame(const QList<gamesearch::Game> &games)
{
    ::offerFoundGame(m_text[7], games, m_messages);
}

int Form1::chosenSlot() const
{
    for (int i = 1; i <= 4; ++i) {
        if (m_option[i]->isChecked())
            return i;
    }
    // 0 means no option is checked; callers treat it as no slot.
    return 0;
}

void Form1::loadSlot(int slot)
{
    const std::optional<SaveBuffer> buffer = saveslot::read(m_text[1]->text());
    // An unreadable save leaves both the buffer and the shown values as they were, with no
    // message.
    if (!buffer)
        return;
    m_saveBuffer = *buffer;
    applySlot(slot);
}

bool Form1::onSavePathChanged()
{
    // The message for a path that names no readable file is the watch's to give.
    const std::optional<SaveBuffer> buffer = saveslot::read(m_text[1]->text());
    if (!buffer)
        return false;
    m_saveBuffer = *buffer;
    // A new save file is applied only when a slot is chosen; otherwise it is only kept.
    if (const int slot = chosenSlot())
        applySlot(slot);
    return true;
}

void Form1::reportMissingSave()
{
    // The file is read again here, so the message appears only if the path still names no readable
    // save.
    if (!saveslot::read(m_text[1]->text()))
        m_messages.show({QStringLiteral("存档文件不存在！"), messages::errorTitle});
}

void Form1::applySlot(int slot)
{
    const std::optional<SlotValues> values = saveslot::values(m_saveBuffer, slot);
    if (!values)
        return;
    m_slotValues = *values;
    // A value a selector cannot show (a scroll bar would clamp it silently) leaves that
    // selector where it is and shows the raw value, marked; SlotValues keeps it, so a commit
    // writes it back unchanged unless the player moves that selector.
    QList<selectors::OutOfRange> outOfRange;
    for (int e = 0; e < savelayout::EntryCount; ++e) {
        const int selector = selectors::selectorOf(savelayout::Entry(e));
        const int value = m_slotValues[e];
        // For example, a selector with maximum 40 and a saved value of 41 keeps its bar where it
        // was, shows 41 marked, and is listed for the report below.
        if (value > m_hscroll[selector]->maximum()) {
            m_valueLabel[selector]->setText(selectors::outOfRangeText(value));
            outOfRange.append({selector, value});
            continue;
        }
        // setValue emits valueChanged only when the value actually changes, hence the explicit
        // label update after it.
        m_hscroll[selector]->setValue(value);
        m_valueLabel[selector]->setText(selectors::text(selector, value));   // also when it did not move
    }
    m_nameMarks->showSavedName(saveslot::nameBytes(m_saveBuffer, slot), chartable::readTable(m_appDir));
    if (std::optional<Message> report = selectors::outOfRangeMessage(slot, outOfRange))
        m_messages.show(*report);
}

void Form1::showSelection(int selector)
{
    const int v = m_hscroll[selector]->value();
    // Moving the appearance selector also switches the preview and records the model stem that
    // later costume and weapon operations use. The stem is kept unchanged when that appearance has
    // none.
    if (selector == selectors::appearance) {
        m_slotValues[savelayout::Appearance] = qint16(v);
        showPreview(v);
        if (const std::optional<QString> stem = selectors::modelStem(v))
            m_modelStem = *stem;
    }
    m_valueLabel[selector]->setText(selectors::text(selector, v));
    // A selector with no save entry only updates its label.
    if (const std::optional<savelayout::Entry> entry = selectors::entry(selector))
        m_slotValues[*entry] = qint16(v);
}

void Form1::showPreview(int appearance)
{
    // Exactly one preview is visible at a time, and showing it triggers its lazy decode in
    // PreviewLabel.
    for (QLabel *image : m_image)
        image->hide();
    m_image[appearance]->show();
}

void Form1::commitSlot()
{
    // chosenSlot may be 0 here; CommitSlot receives it as is.
    if (std::optional<Message> problem = CommitSlot(m_text[1]->text(), chosenSlot(), m_slotValues, m_backups)) {
        m_messages.show(*problem);
        return;
    }
    // The note, with any backup copy made by the write, appears only after a successful write.
    noteWrite(m_command[1], QStringLiteral("已写入自建武将%1的属性").arg(chosenSlot()));
    // The costume change of the costume selector follows a successful slot write here.
    if (const int costume = m_hscroll[selectors::costume]->value()) {
        if (std::optional<Message> problem = CostumeSwap(m_appDir, m_text[6]->text(), m_text[7]->text(),
                                                         m_hscroll[selectors::appearance]->value(), m_modelStem,
                                                         costume, *m_launcher))
            m_messages.show(*problem);
    }
}

void Form1::editByte()
{
    // The address comes from Text12 and the value from Text11; the note repeats them exactly as
    // typed.
    if (std::optional<Message> problem = EditSaveByte(m_text[1]->text(), m_text[12]->text(), m_text[11]->text(), m_backups))
        m_messages.show(*problem);
    else
        noteWrite(m_command[20], QStringLiteral("已在地址 %1 写入值 %2").arg(m_text[12]->text(), m_text[11]->text()));
}

void Form1::exitProgram()
{
    // The paths are written first; the end request follows even when writing failed, after its
    // message is shown.
    if (std::optional<Message> problem = settings::write(m_appDir, m_text[1]->text(), m_text[7]->text()))
        m_messages.show(*problem);
    emit endRequested();
}

void Form1::nameBoxChanged(int position)
{
    const QString text = m_text[position + 1]->text();
    // Half a character (an emoji cut by the one-character limit) is no character: drop it.
    if (text.size() == 1 && text[0].isSurrogate()) {
        m_text[position + 1]->clear();
        return;
    }
    // Each of the first three boxes opens the next one; emptying it closes the next one
    // again without clearing it.
    if (position <= 3)
        m_text[position + 2]->setEnabled(!text.isEmpty());
    // boxChanged updates m_nameCodes at position - 1, which mark then reads.
    const std::optional<QString> own = namecodes::boxChanged(m_nameCodes, position, text, m_appDir);
    m_nameMarks->mark(position, own, m_nameCodes[position - 1]);
}

void Form1::writeName()
{
    const int slot = chosenSlot();
    // No checked option becomes nullopt, which namewrite::writeName receives as no slot.
    const std::optional<int> chosen = slot ? std::optional<int>(slot) : std::nullopt;
    // The question is asked only when there is a slot and a save path. Declining it cancels the
    // write.
    if (std::optional<Message> question = m_nameMarks->questionBeforeWrite();
        question && chosen && !m_text[1]->text().isEmpty() && !m_messages.ask(*question))
        return;
    if (std::optional<Message> problem = namewrite::writeName(m_text[1]->text(), chosen, m_nameCodes, m_backups))
        m_messages.show(*problem);
    else if (chosen)
        noteWrite(m_command[9], QStringLiteral("已写入自建武将%1的名字").arg(slot));
}

void Form1::openCharacterTable()
{
    Form3::showSingle(m_form3, m_appDir, m_messages, this);
}

void Form1::openChooser(int target)
{
    // The one chooser reads Text8 at "确定" to learn which box it serves now.
    m_text[8]->setText(QString::number(target));
    Form2::showSingle(m_form2, this, m_messages);
}

void Form1::openAbout()
{
    Form4::showSingle(m_form4, this);
}

void Form1::importPicture(pictures::Region region, int sourceBox)
{
    picturebuttons::importClicked(region, m_text[sourceBox]->text(), m_text[7]->text(), m_appDir, m_messages);
}

void Form1::restorePicture(pictures::Region region)
{
    picturebuttons::restoreClicked(region, m_text[7]->text(), m_appDir, m_messages);
}

void Form1::useScriptLauncher(costume::ScriptLauncher *launcher)
{
    // The previous launcher is deleted and the new one is reparented to the window, so the window
    // owns it. Each job it starts gets a progress window.
    delete m_launcher;
    m_launcher = launcher;
    m_launcher->setParent(this);
    connect(m_launcher, &costume::ScriptLauncher::jobStarted, this,
            [this](costume::RunnerJob *job) { CostumeProgress::watch(job, this); });
}

void Form1::costumeBackup()
{
    if (std::optional<Message> problem = CostumeBackup(m_appDir, m_text[6]->text(), m_text[7]->text(), *m_launcher))
        m_messages.show(*problem);
}

void Form1::weaponFix()
{
    if (std::optional<Message> problem = WeaponFix(m_text[7]->text(), m_hscroll[selectors::appearance]->value(),
                                                   m_modelStem, m_hscroll[selectors::weapon]->value()))
        m_messages.show(*problem);
}

void Form1::noteWrite(const QWidget *button, const QString &what)
{
    QString text = what;
    // The backup path is added only when the write made a new copy.
    if (const QString copy = m_backups.takeNewCopy(); !copy.isEmpty())
        text += QStringLiteral("\n写入前的存档已备份到：%1").arg(QDir::toNativeSeparators(copy));
    m_writeNote->showNear(button, text);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // The close box ends the program without saving the paths.
    if (m_form2)
        m_form2->close();
    if (m_form3)
        m_form3->close();
    if (m_form4)
        m_form4->close();
    event->accept();
}
