#include "app/Unit1.h"

#include <cmath>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include "dialogs/DialogService.h"
#include "controls/Fonts.h"
#include "controls/HotLabel.h"
#include "controls/Shape.h"
#include "controls/SortedListBox.h"
#include "controls/TitleBox.h"
#include "controls/WindowPlacement.h"
#include "core/file_error.h"
#include "core/platform.h"

TForm1::TForm1(TDialogService& dialogs, const std::string& appFolder, QWidget* parent)
    : TForm1(dialogs, AppPathsBeside(appFolder), parent) {}

TForm1::TForm1(TDialogService& dialogs, const AppPaths& paths, QWidget* parent)
    : QMainWindow(parent), AppFolder(paths.programFolder), Paths(paths), Now(NowAsDateTime),
      dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Folvane 2.0"));
    busy_.closeNow = [this] { QTimer::singleShot(0, this, &QWidget::close); };
    BuildControls();
    BuildMenu();
    ApplyScale(1.0);
    move(130, 97);
    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::BuildControls() {
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);

    // Creation order is stacking order: the panels at the back, the commands in front.
    TitleBox1 = new TTitleBox(client_);
    TitleBox1->setObjectName(QStringLiteral("TitleBox1"));
    TitleBox1->SetCaption(QStringLiteral("Package Files"));
    TitleBox2 = new TTitleBox(client_);
    TitleBox2->setObjectName(QStringLiteral("TitleBox2"));
    TitleBox2->SetCaption(QStringLiteral("Failed Printings"));
    TitleBox2->SetTitleColor(clRed);

    lbPackages = new TSortedListBox(client_);
    lbPackages->setObjectName(QStringLiteral("lbPackages"));
    lbLogs = new TSortedListBox(client_);
    lbLogs->setObjectName(QStringLiteral("lbLogs"));
    setTabOrder(lbPackages, lbLogs);

    Shape1 = new TShape(client_);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape2 = new TShape(client_);
    Shape2->setObjectName(QStringLiteral("Shape2"));

    BuildCommandLabels();

    lblTime = new QLabel(QStringLiteral("Elapsed:  00:00:00"), client_);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setAutoFillBackground(true);
    QPalette white = lblTime->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    lblTime->setPalette(white);
    lblTime->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ProgressBar1 = new QProgressBar(client_);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Label2 = new QLabel(
        QStringLiteral("These package(s)  contained errors and could not be published."), client_);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lblDropStatus = new QLabel(client_);
    lblDropStatus->setObjectName(QStringLiteral("lblDropStatus"));
    lblDropStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Drops are taken over the package list only; the failure list and the rest of the window
    // refuse them. The client area takes them, not the list, which a run disables while a
    // drop then must still queue, as Add package(s) does.
    client_->setAcceptDrops(true);
    client_->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(TRunState::kInProgressInterval);

    Place(TitleBox1, 8, 8, 581, 233, kPx8pt);
    Place(TitleBox2, 8, 252, 581, 149, kPx8pt);
    Place(lbPackages, 20, 36, 417, 189, kPx8pt);
    Place(lbLogs, 20, 284, 417, 105, kPx8pt);
    Place(Shape1, 456, 36, 125, 153, kPx8pt);
    Place(lblTime, 460, 194, 117, 13, kPx8pt);
    Place(ProgressBar1, 460, 212, 117, 13, kPx8pt);
    Place(Shape2, 456, 284, 125, 105, kPx8pt);
    Place(Label2, 460, 288, 117, 41, kPx8pt);
    Place(lblDropStatus, 20, 226, 417, 13, kPx8pt);

    connect(Timer1, &QTimer::timeout, this, [this] { Guard([this] { Timer1Timer(); }); });
}

void TForm1::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    bar->setNativeMenuBar(false);
    Application1 = bar->addMenu(QStringLiteral("Application"));
    Application1->setObjectName(QStringLiteral("Application1"));
    Packages1 = bar->addMenu(QStringLiteral("Packages"));
    Packages1->setObjectName(QStringLiteral("Packages1"));
    Logs1 = bar->addMenu(QStringLiteral("Logs"));
    Logs1->setObjectName(QStringLiteral("Logs1"));
    BuildCommandItems();
}

void TForm1::Place(QWidget* w, int left, int top, int width, int height, int fontPx) {
    placements_.push_back({w, QRect(left, top, width, height), fontPx});
}

void TForm1::ApplyScale(double scale) {
    scale_ = scale;
    auto s = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    setFont(FormFont(s(kPx8pt)));
    menuBar()->setFixedHeight(s(kMenuHeight));
    for (const auto& p : placements_) {
        p.widget->setGeometry(s(p.rect.left()), s(p.rect.top()), s(p.rect.width()),
                              s(p.rect.height()));
        QFont f = FormFont(s(p.fontPx), dynamic_cast<TTitleBox*>(p.widget) != nullptr);
        auto* command = dynamic_cast<THotLabel*>(p.widget);
        if (command)
            f.setUnderline(true);
        p.widget->setFont(f);
        // Text widths do not grow exactly with the font size; a command whose caption would
        // be clipped widens about its centre, where its text is drawn anyway.
        if (command) {
            const int need = QFontMetrics(f).horizontalAdvance(command->Caption()) + 2;
            const QRect r = command->geometry();
            if (need > r.width())
                command->setGeometry(r.x() - (need - r.width()) / 2, r.y(), need, r.height());
        }
    }
    lbPackages->SetItemHeight(s(13));
    lbLogs->SetItemHeight(s(13));
    setFixedSize(s(kClientWidth), s(kClientHeight) + s(kMenuHeight));
    // Settle the menu bar and client area now, not at the first show, so that everything
    // placed from here on (geometry read back, settings written) sees the real layout.
    if (layout())
        layout()->activate();
}

FormGeometry TForm1::CurrentGeometry() const {
    // Sizes are stored as the layout for a screen 800 pixels wide has them, so that a wide
    // screen's enlargement is made anew at each start rather than compounding.
    return SavedGeometryOf(this, scale_);
}

std::string TForm1::SettingsFile() const {
    return SettingsSourceOf(Paths).file;
}

void TForm1::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TForm1::ShowInformation(const std::string& text) {
    dialogs_.ShowInformation(this, text);
}

void TForm1::ShowError(const std::string& text) {
    dialogs_.ShowError(this, text);
}

void TForm1::FormCreate() {
    // The hand cursor is the toolkit's pointing hand, set on every command label.
    // An error skips the rest of the sequence; the window still opens with what is set.
    Guard([this] {
        LoadSettings();
        ListErrorLogs();
        UpdateLogCommands();
    });
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::FormShow() {
    Guard([this] {
        FormGeometry g = CurrentGeometry();
        if (!::LoadFormGeometry(SettingsFile(), kMainFormPrefix, g))
            return;
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const int screenWidth = screen ? screen->geometry().width() : 800;
        if (screenWidth > 800)
            ApplyScale(screenWidth / 800.0);
        // Shown but not yet mapped: a window manager's frame is still unknown here, and the
        // frame's corner is asked for as such, so it lands at the saved place.
        RestoreGeometry(this, g, scale_);
    });
}

void TForm1::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    Guard([this] { SaveSettings(); });
}

void TForm1::LoadSettings() {
    const SettingsSource source = SettingsSourceOf(Paths);
    if (!FileExists(source.file))
        SaveSettings();
    Settings = LoadAppSettings(source);
}

void TForm1::SaveSettings() {
    const std::string file = SettingsFile();
    WriteSettings(file, Settings, kMainFormPrefix, CurrentGeometry());
    if (OnSettingsSaved)
        OnSettingsSaved();
}

void TForm1::Options1Click() {
    {
        const TBusy::TScope dialog = busy_.Enter(TBusy::TWork::Dialog);
        dialogs_.ShowOptions(this, Settings);
    }
    SaveSettings();
}

void TForm1::About1Click() {
    const TBusy::TScope dialog = busy_.Enter(TBusy::TWork::Dialog);
    dialogs_.ShowAbout(this, "Folvane 1.0", "A bulk compiler of Reader ebooks.",
                       "Written by the Folvane team.\r\n"
                       "Our thanks to everyone who tested the early builds.\r\n"
                       "Set in Liberation Sans.",
                       "https://folvane.example.org/view.php?software=Folvane");
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Work under way still uses this window: it closes once that has ended.
    if (busy_.CloseMustWait()) {
        event->ignore();
        return;
    }
    event->accept();
    QMainWindow::closeEvent(event);
}
