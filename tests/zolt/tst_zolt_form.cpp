// The transfer-switch form: what the panel code relies on after setupUi.

#include "ui_zolt.h"

#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTableWidget>
#include <QTabWidget>

namespace {

// Stands in for the panel: the same on_ slots, each leaving a trace.
class SlotHost : public QWidget
{
    Q_OBJECT
public:
    // Each slot appends its own name to this list in call order. The two slots that take an
    // argument also append the text they received. The tests compare the list and clear it.
    QStringList calls;

private slots:
    // setupUi connects these slots by name: on_<object name>_<signal name>. A slot connects only
    // where a form widget has that object name and that signal.
    void on_WM_0_clicked() { calls << "on_WM_0_clicked"; }
    void on_WM_1_clicked() { calls << "on_WM_1_clicked"; }
    void on_WM_2_clicked() { calls << "on_WM_2_clicked"; }
    void on_WM_3_clicked() { calls << "on_WM_3_clicked"; }
    void on_WM_4_clicked() { calls << "on_WM_4_clicked"; }
    void on_WM_5_clicked() { calls << "on_WM_5_clicked"; }
    void on_WM_6_clicked() { calls << "on_WM_6_clicked"; }
    void on_btn_disconn_clicked() { calls << "on_btn_disconn_clicked"; }
    void on_vigruzka_v_file_clicked() { calls << "on_vigruzka_v_file_clicked"; }
    void on_logers_clicked() { calls << "on_logers_clicked"; }
    // Driven by a timer in the panel; no widget of the form has such a signal.
    void on_logers_start() { calls << "on_logers_start"; }
    void on_stop_logs_clicked() { calls << "on_stop_logs_clicked"; }
    void on_btn_conn_6_clicked() { calls << "on_btn_conn_6_clicked"; }
    // The QString parameter matches the text-carrying overload of the signal, so the trace records
    // the text. Choosing "19200" records "on_cmb_baud_6_activated 19200".
    void on_cmb_baud_6_activated(QString arg1) { calls << "on_cmb_baud_6_activated " + arg1; }
    // As with the combo box, the text form of valueChanged is matched: setValue(200) records
    // "on_spin_address_device_6_valueChanged 200".
    void on_spin_address_device_6_valueChanged(QString arg1)
    {
        calls << "on_spin_address_device_6_valueChanged " + arg1;
    }
    void on_btn_conn_clicked() { calls << "on_btn_conn_clicked"; }
};

// The widgets the form builds itself, without the toolkit's helpers inside them (scroll-area
// viewports, tab-bar arrows, combo-box popups); only the tab widget's page stack leads on to form widgets.
bool builtByForm(QWidget *w, QWidget *form)
{
    // The toolkit gives its own internal children object names beginning with "qt_". The form
    // never uses that prefix, so any such widget is dropped at once.
    if (w->objectName().startsWith(QLatin1String("qt_")))
        return false;
    // Walks from w up to the form. An unnamed ancestor, or a "qt_" ancestor other than the page
    // stack, means w belongs to a toolkit helper. The loop relies on form being an ancestor of w,
    // which findChildren guarantees.
    for (QWidget *p = w; p != form; p = p->parentWidget()) {
        const QString name = p->objectName();
        // The page stack is the only "qt_" widget let through, because every tab page, and
        // everything on it, has the stack as its parent.
        if (name.isEmpty() || (name.startsWith(QLatin1String("qt_")) && name != QLatin1String("qt_tabwidget_stackedwidget")))
            return false;
    }
    // Only a widget whose whole chain up to the form is named by the form reaches this point.
    return true;
}

// Returns every descendant of the form that builtByForm accepts, in the order findChildren gives
// them. The name-uniqueness check and the receiver comparison both iterate this list.
QList<QWidget *> formWidgets(QWidget *form)
{
    QList<QWidget *> result;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (builtByForm(w, form))
            result << w;
    }
    return result;
}

// QObject::receivers is protected; a member pointer taken through a subclass reaches it legally.
struct ReceiverCount : QObject
{
    // Builds the same string the SIGNAL() macro would produce, the signal code digit followed by
    // the normalized signature, because receivers() takes a signal in that form.
    static int of(const QObject *sender, const QMetaMethod &signal)
    {
        const QByteArray code = QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
        // The member pointer names receivers through the subclass, where it is accessible. The
        // call on any sender then returns how many connections that signal has.
        return (sender->*(&ReceiverCount::receivers))(code.constData());
    }
};

// Signals of the form's widgets that have more receivers on the panel than on a bare widget.
QSet<QString> connectionsByName(QWidget *panel, QWidget *bare)
{
    QSet<QString> result;
    for (QWidget *w : formWidgets(panel)) {
        // The bare widget was built from the same form, so a twin with the same object name is
        // expected to exist. Its counts give the connections that exist without the panel's slots.
        QWidget *twin = bare->findChild<QWidget *>(w->objectName());
        const QMetaObject *meta = w->metaObject();
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            // Only signals are counted. Cloned entries are the same signal with defaulted
            // arguments dropped, and skipping them keeps each signal name in the result once.
            if (m.methodType() != QMetaMethod::Signal || (m.attributes() & QMetaMethod::Cloned))
                continue;
            // Comparing with the twin, not with zero, ignores connections the form makes between
            // its own widgets. Only what connectSlotsByName added on the panel remains.
            if (ReceiverCount::of(w, m) > ReceiverCount::of(twin, m))
                result << w->objectName() + "." + QString::fromLatin1(m.name());
        }
    }
    return result;
}

// Among siblings, a child later in the parent's children list is stacked above earlier ones unless
// it is raised or lowered. Both widgets must share upper's parent, which the caller checks first.
bool isAbove(QWidget *upper, QWidget *lower)
{
    const QObjectList &siblings = upper->parentWidget()->children();
    return siblings.indexOf(upper) > siblings.indexOf(lower);
}

} // namespace

class tst_zolt_form : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void widgetsHaveUniqueNames();
    void pagesAndStartPage();
    void laterSiblingLiesAbove_data();
    void laterSiblingLiesAbove();
    void hiddenWidgetsLieOutsideTheWindow_data();
    void hiddenWidgetsLieOutsideTheWindow();
    void picturesAreLoaded();
    void initialStates();
    void addressSpinBoxesTakeModbusAddresses_data();
    void addressSpinBoxesTakeModbusAddresses();
    void timeoutSpinBoxRange();
    void panelStyleSheetApplied();
    void slotsConnectedByName_data();
    void slotsConnectedByName();
    void onlyTheFifteenConnectionsExist();

private:
    // Each test gets a fresh host and form from init(). The host is the parent of every form
    // widget.
    SlotHost *host = nullptr;
    // Holds pointers into host's children only. Deleting it does not delete any widget.
    Ui_zolt *ui = nullptr;

    // Finds a descendant of host by object name and type. A miss logs the name and returns null,
    // so the caller's QVERIFY fails with the missing name in the log.
    template<typename T> T *widget(const char *name)
    {
        T *w = host->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning("no %s", name);
        return w;
    }
};

void tst_zolt_form::init()
{
    // on_logers_start fits no widget signal; building the form reports it and goes on.
    QTest::ignoreMessage(QtWarningMsg, "QMetaObject::connectSlotsByName: No matching signal for on_logers_start()");
    host = new SlotHost;
    ui = new Ui_zolt;
    // setupUi creates every widget as a child of host and, as its last step, connects the on_
    // slots by name. That is where the expected warning comes from. QtTest fails the test if an
    // ignored message never appears.
    ui->setupUi(host);
}

void tst_zolt_form::cleanup()
{
    // ui is deleted first. Deleting host then destroys all the widgets ui pointed to.
    delete ui;
    ui = nullptr;
    delete host;
    host = nullptr;
}

void tst_zolt_form::widgetsHaveUniqueNames()
{
    const QList<QWidget *> widgets = formWidgets(host);
    QSet<QString> names;
    for (QWidget *w : widgets)
        names << w->objectName();
    // The list and the set of names have the same size only if no two form widgets share a name.
    // findChild and connection by name both depend on that.
    QCOMPARE(widgets.size(), 381);
    QCOMPARE(names.size(), 381);
    QCOMPARE(host->objectName(), QString("zolt"));
    QCOMPARE(host->size(), QSize(1167, 737));
}

void tst_zolt_form::pagesAndStartPage()
{
    QCOMPARE(ui->tabWidget->count(), 5);
    QCOMPARE(ui->tabWidget->currentIndex(), 0);
    // The first page is tab_5 and the last is tab_2, so the order of pages is not the order of
    // their names.
    QCOMPARE(ui->tabWidget->widget(0), ui->tab_5);
    QCOMPARE(ui->tabWidget->widget(4), ui->tab_2);
    QCOMPARE(ui->tabWidget->font().pointSize(), 10);
    QVERIFY(ui->tabWidget->font().bold());
    for (int i = 0; i < ui->tabWidget->count(); ++i)
        QVERIFY(!ui->tabWidget->tabText(i).isEmpty());
}

void tst_zolt_form::laterSiblingLiesAbove_data()
{
    QTest::addColumn<QString>("upper");
    // Each row names a widget that must be drawn over another: "upper" covers "lower".
    QTest::addColumn<QString>("lower");
    // Each mode lamp sits on the corner of its button.
    QTest::newRow("WM_0 lamp") << "img_10" << "WM_0";
    QTest::newRow("WM_1 lamp") << "img_9" << "WM_1";
    QTest::newRow("WM_2 lamp") << "img_12" << "WM_2";
    QTest::newRow("WM_3 lamp") << "img_13" << "WM_3";
    QTest::newRow("WM_4 lamp") << "img_14" << "WM_4";
    QTest::newRow("WM_5 lamp") << "img_15" << "WM_5";
    QTest::newRow("WM_6 lamp") << "img_16" << "WM_6";
    // Line pictures of the lower diagram: the one built later covers the earlier.
    QTest::newRow("generator diagonal over vertical") << "label_108" << "label_107";
    QTest::newRow("generator diagonals") << "label_109" << "label_108";
    QTest::newRow("load diagonals") << "label_111" << "label_110";
    QTest::newRow("load vertical over diagonal") << "label_112" << "label_111";
    QTest::newRow("right diagonals") << "label_15" << "label_18";
    QTest::newRow("right diagonal over rising") << "label_18" << "label_20";
    QTest::newRow("right verticals") << "label_14" << "label_17";
    QTest::newRow("section line over section contact") << "label_86" << "label_36";
    QTest::newRow("bus lines") << "label_86" << "label_35";
}

void tst_zolt_form::laterSiblingLiesAbove()
{
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QWidget *up = widget<QWidget>(upper.toLatin1());
    QWidget *low = widget<QWidget>(lower.toLatin1());
    QVERIFY(up && low);
    QCOMPARE(up->parentWidget(), low->parentWidget());
    // Without overlapping geometry the stacking order would not matter, so the overlap is checked
    // before the order.
    QVERIFY(up->geometry().intersects(low->geometry()));
    QVERIFY(isAbove(up, low));
}

void tst_zolt_form::hiddenWidgetsLieOutsideTheWindow_data()
{
    QTest::addColumn<QString>("name");
    // These widgets are not hidden, yet each one lies wholly outside the host's rectangle.
    QTest::newRow("status line") << "sts_bar";
    QTest::newRow("spare lamp") << "label_6";
    QTest::newRow("version label") << "lbl_version";
}

void tst_zolt_form::hiddenWidgetsLieOutsideTheWindow()
{
    QFETCH(QString, name);
    QWidget *w = widget<QWidget>(name.toLatin1());
    QVERIFY(w);
    // Only direct children of host are taken, so their geometry is in the same coordinates as the
    // host rectangle.
    QCOMPARE(w->parentWidget(), static_cast<QWidget *>(host));
    QVERIFY(!w->isHidden());
    // The host rectangle starts at (0,0) and has the host's size. A geometry that intersects
    // nothing in it is placed out of view.
    QVERIFY(!QRect(QPoint(0, 0), host->size()).intersects(w->geometry()));
}

void tst_zolt_form::picturesAreLoaded()
{
    // A picture label scales its picture; a wrong resource name would leave it with an empty one.
    int pictures = 0;
    // Covers every label in the form, including those on pages not shown.
    for (QLabel *label : host->findChildren<QLabel *>()) {
        const QPixmap picture = label->pixmap(Qt::ReturnByValue);
        // The rule checked here: a label scales its contents exactly when it has a picture. A
        // scaled label with a null pixmap fails, and the failure reports its name.
        QVERIFY2(label->hasScaledContents() == !picture.isNull(), qPrintable(label->objectName()));
        if (picture.isNull())
            continue;
        ++pictures;
        // Picture labels carry no text as well.
        QVERIFY2(label->text().isEmpty(), qPrintable(label->objectName()));
    }
    // The form holds 141 labels with a picture, and the window has its own icon.
    QCOMPARE(pictures, 141);
    QVERIFY(!host->windowIcon().isNull());
}

void tst_zolt_form::initialStates()
{
    QVERIFY(!ui->btn_conn->isEnabled());
    QVERIFY(!ui->btn_disconn->isEnabled());
    QVERIFY(!ui->cmb_baud_6->isEnabled());
    QVERIFY(!ui->spin_address_device_6->isEnabled());
    QVERIFY(ui->btn_conn_6->isEnabled());
    QVERIFY(ui->spin_address_device->isEnabled());
    // Every push button inside groupBox_11 starts enabled, unlike the connection buttons above.
    for (QPushButton *mode : ui->groupBox_11->findChildren<QPushButton *>())
        QVERIFY(mode->isEnabled());

    const QList<QCheckBox *> boxes = host->findChildren<QCheckBox *>();
    // The form has exactly four check boxes, and all start unchecked.
    QCOMPARE(boxes.size(), 4);
    for (QCheckBox *box : boxes)
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));

    QCOMPARE(ui->lst->count(), 0);
    QCOMPARE(ui->lst_1->count(), 0);
    QCOMPARE(ui->lst->selectionMode(), QAbstractItemView::MultiSelection);
    QCOMPARE(ui->lst_1->selectionMode(), QAbstractItemView::MultiSelection);
    QCOMPARE(ui->tbl_loger->columnCount(), 0);
    QCOMPARE(ui->tbl_loger->rowCount(), 0);
    QCOMPARE(ui->tbl_loger->selectionMode(), QAbstractItemView::MultiSelection);
    // The combo boxes start empty. The form provides no items of its own.
    QCOMPARE(ui->cmb_com->count(), 0);
    QCOMPARE(ui->cmb_baud->count(), 0);
    QCOMPARE(ui->cmb_baud_6->count(), 0);

    // Nothing is hidden; only the pages behind the current one wait in the tab widget's stack.
    for (QWidget *w : formWidgets(host)) {
        // indexOf gives -1 for any widget that is not a tab page, and 0 for the first page. So
        // only pages 1 to 4, which the tab widget itself hides, are exempt. Their children are
        // still checked, because isHidden looks only at a widget's own flag.
        if (ui->tabWidget->indexOf(w) < 1)
            QVERIFY2(!w->isHidden(), qPrintable(w->objectName()));
    }
}

void tst_zolt_form::addressSpinBoxesTakeModbusAddresses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // 0 stands for the default address 1; every Modbus device address up to 247 is held as given.
    for (const char *name : {"spin_address_device", "spin_address_device_6"}) {
        // A value of 0 is kept as 0 while the box shows "1".
        QTest::addRow("%s zero", name) << name << 0 << 0 << "1";
        QTest::addRow("%s 1", name) << name << 1 << 1 << "1";
        QTest::addRow("%s 99", name) << name << 99 << 99 << "99";
        QTest::addRow("%s 100", name) << name << 100 << 100 << "100";
        QTest::addRow("%s 247", name) << name << 247 << 247 << "247";
        // An input of 300 is clamped to 247, the largest value the box takes.
        QTest::addRow("%s above 247", name) << name << 300 << 247 << "247";
    }
}

void tst_zolt_form::addressSpinBoxesTakeModbusAddresses()
{
    QFETCH(QString, name);
    QFETCH(int, input);
    QFETCH(int, value);
    QFETCH(QString, text);
    QSpinBox *spin = widget<QSpinBox>(name.toLatin1());
    QVERIFY(spin);
    // A fresh form in every row means each box starts at 0.
    QCOMPARE(spin->value(), 0);
    spin->setValue(input);
    QCOMPARE(spin->value(), value);
    QCOMPARE(spin->text(), text);
}

void tst_zolt_form::timeoutSpinBoxRange()
{
    QSpinBox *spin = ui->spin_tm;
    QCOMPARE(spin->value(), 1000);
    QCOMPARE(spin->text(), QString("1000"));
    // One step moves 1000 to 1010, so the step is 10.
    spin->stepBy(1);
    QCOMPARE(spin->value(), 1010);
    spin->setValue(50);
    // 50 is raised to 100 and 20000 lowered to 10000, so the box holds 100 to 10000.
    QCOMPARE(spin->value(), 100);
    spin->setValue(20000);
    QCOMPARE(spin->value(), 10000);
}

void tst_zolt_form::panelStyleSheetApplied()
{
    // setupUi applied a style sheet that names #mnemo.
    QVERIFY(host->styleSheet().contains("#mnemo"));
    // The literal token @STYLE_SHEET@ must not appear in the sheet that was applied.
    QVERIFY(!host->styleSheet().contains("@STYLE_SHEET@"));
    // The main window alone styles table headers; the logger table keeps the default look.
    QVERIFY(!host->styleSheet().contains("QHeaderView"));

    // A free spot at the bottom of the connection group shows its light-salmon background.
    const QImage podkl = ui->podkl->grab().toImage();
    // grab() renders the group off-screen, and the pixel at (150,114) must have the colour
    // #FFA07A.
    QCOMPARE(QColor(podkl.pixel(150, 114)), QColor("#FFA07A"));
}

void tst_zolt_form::slotsConnectedByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("call");
    // Rows WM_0 to WM_6: clicking each mode button must reach exactly its own slot.
    for (int i = 0; i <= 6; ++i) {
        const QString button = QString("WM_%1").arg(i);
        QTest::newRow(qPrintable(button)) << button << "click" << "on_" + button + "_clicked";
    }
    QTest::newRow("btn_conn") << "btn_conn" << "click" << "on_btn_conn_clicked";
    QTest::newRow("btn_disconn") << "btn_disconn" << "click" << "on_btn_disconn_clicked";
    QTest::newRow("btn_conn_6") << "btn_conn_6" << "click" << "on_btn_conn_6_clicked";
    QTest::newRow("vigruzka_v_file") << "vigruzka_v_file" << "click" << "on_vigruzka_v_file_clicked";
    QTest::newRow("stop_logs") << "stop_logs" << "click" << "on_stop_logs_clicked";
    QTest::newRow("logers") << "logers" << "click" << "on_logers_clicked";
    QTest::newRow("cmb_baud_6") << "cmb_baud_6" << "choose" << "on_cmb_baud_6_activated 19200";
    QTest::newRow("spin_address_device_6")
        << "spin_address_device_6" << "value" << "on_spin_address_device_6_valueChanged 200";
    // Widgets of the same kinds without a slot of their own call nothing.
    QTest::newRow("packet check box") << "vigruzka_v_file_2" << "click" << "";
    QTest::newRow("cmb_baud") << "cmb_baud" << "choose" << "";
    QTest::newRow("spin_address_device") << "spin_address_device" << "value" << "";
}

void tst_zolt_form::slotsConnectedByName()
{
    QFETCH(QString, name);
    QFETCH(QString, action);
    QFETCH(QString, call);
    QWidget *w = widget<QWidget>(name.toLatin1());
    QVERIFY(w);
    // Several of these widgets start disabled. A disabled button ignores click() and a disabled
    // combo box ignores keys, so each is enabled first.
    w->setEnabled(true);
    if (action == "click") {
        // click() emits clicked, which reaches the slot connected by name, if there is one.
        qobject_cast<QAbstractButton *>(w)->click();
    } else if (action == "choose") {
        auto combo = qobject_cast<QComboBox *>(w);
        combo->addItems({"9600", "19200"});
        // Filling the list can emit index signals of its own. Clearing the trace keeps only what
        // the key press causes.
        host->calls.clear();
        // The Down key on a closed combo box selects the next item and emits activated, which
        // setCurrentIndex would not emit. From "9600" it moves to "19200".
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), QString("19200"));
    } else {
        // setValue emits valueChanged. For spin_address_device_6 this records the text "200".
        qobject_cast<QSpinBox *>(w)->setValue(200);
    }
    // An empty call means no slot may have run. Otherwise exactly that one call must appear.
    QCOMPARE(host->calls, call.isEmpty() ? QStringList() : QStringList{call});
}

void tst_zolt_form::onlyTheFifteenConnectionsExist()
{
    QWidget bare;
    Ui_zolt bareUi;
    // A plain QWidget has no on_ slots, so building the form on it connects nothing by name. Its
    // receiver counts are the baseline, and no warning arises here.
    bareUi.setupUi(&bare);
    const QSet<QString> expected{
        "WM_0.clicked", "WM_1.clicked", "WM_2.clicked", "WM_3.clicked", "WM_4.clicked",
        "WM_5.clicked", "WM_6.clicked", "btn_conn.clicked", "btn_disconn.clicked",
        "btn_conn_6.clicked", "cmb_baud_6.activated", "spin_address_device_6.valueChanged",
        "vigruzka_v_file.clicked", "stop_logs.clicked", "logers.clicked"};
    // Exactly these fifteen signals have connections added by name. None more, none fewer.
    QCOMPARE(connectionsByName(host, &bare), expected);
    // on_logers_start fits no signal: nothing above reaches it.
    QVERIFY(!host->calls.contains("on_logers_start"));
}

QTEST_MAIN(tst_zolt_form)
#include "tst_zolt_form.moc"
