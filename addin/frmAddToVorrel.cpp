#include "frmAddToVorrel.h"

#include "controls/Accessibility.h"
#include "controls/DateEdit.h"
#include "controls/Dialogs.h"
#include "controls/ReverseSpinBox.h"
#include "controls/TreeComboBox.h"
#include "engine/Database.h"
#include "engine/DateTimeNumber.h"
#include "engine/TableDataset.h"
#include "os/Os.h"
#include "records/Journal.h"
#include "records/Tables.h"
#include "records/Tasks.h"
#include "records/Users.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

using controls::Dialogs;
using controls::MsgKind;

namespace {
// The date-time number 0, which the tasks written by the add-in carry for "no date".
const QDate kZeroDate(1899, 12, 30);

int g_connections = 0;

QString errorText(const std::exception& e) {
    if (const auto* engineError = dynamic_cast<const engine::EngineError*>(&e))
        return engineError->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

QString TdlgTranslate::ModulePath() {
    return os::libraryFile(reinterpret_cast<const void*>(&TdlgTranslate::ModulePath));
}

TdlgTranslate::TdlgTranslate(automation::WindowHandle parentWindow) : TParentedForm(parentWindow) {
    controls::installAccessibility();
    setObjectName(QStringLiteral("dlgTranslate"));
    setWindowTitle(QStringLiteral("Add To Vorrel"));
    buildControls();
}

TdlgTranslate::~TdlgTranslate() {
    FormClose();
}

void TdlgTranslate::buildControls() {
    createControls();
    layOutControls();
    setTabOrder(Subject, Priority);
    setTabOrder(Priority, Status);
    setTabOrder(Status, Due);
    setTabOrder(Due, EstComplDate);
    setTabOrder(EstComplDate, AssignedTo);
    setTabOrder(AssignedTo, Project);
    setTabOrder(Project, OriginalTxt);
    setTabOrder(OriginalTxt, Ok);
    setTabOrder(Ok, CloseBtn);
    OriginalTxt->setTabChangesFocus(true);

    connect(Ok, &QPushButton::clicked, this, &TdlgTranslate::OkClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(404, 341);
}

void TdlgTranslate::createControls() {
    Subject = new QLineEdit(this);
    Subject->setMaxLength(80); // Tasks.Title
    Priority = new controls::ReverseSpinBox(this);
    Priority->setRange(1, 10);
    Priority->setValue(5);
    Status = new QComboBox(this);
    // Only the three entries: a typed text that matches none would store a status without a meaning.
    Status->addItems({QStringLiteral("Incomplete"), QStringLiteral("Complete"), QStringLiteral("On Hold")});
    Due = new controls::DateEdit(this);
    EstComplDate = new controls::DateEdit(this);
    AssignedTo = new QComboBox(this);
    Project = new controls::TreeComboBox(this);
    // Plain text laid out as it scrolls into view: a long mail opens at once.
    OriginalTxt = new QPlainTextEdit(this);
    OriginalTxt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The lists size to a few characters, not to their longest entry, so that the window keeps
    // its size with long project titles and names.
    for (QComboBox* c : {static_cast<QComboBox*>(Status), AssignedTo, static_cast<QComboBox*>(Project)}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(3);
    }
    Ok = new QPushButton(QStringLiteral("Ok"), this);
    Ok->setDefault(true);
    Ok->setAccessibleName(QStringLiteral("Ok"));
    CloseBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CloseBtn->setAccessibleName(QStringLiteral("Cancel"));
    for (auto [w, n] : {std::pair<QWidget*, const char*>{Subject, "Subject"},
                        {Priority, "Priority"},
                        {Status, "Status"},
                        {Due, "Due"},
                        {EstComplDate, "EstComplDate"},
                        {AssignedTo, "AssignedTo"},
                        {Project, "Project"},
                        {OriginalTxt, "OriginalTxt"},
                        {Ok, "Ok"},
                        {CloseBtn, "CloseBtn"}})
        w->setObjectName(QLatin1String(n));
}

void TdlgTranslate::layOutControls() {
    auto* grid = new QGridLayout(this);
    auto label = [&](const QString& caption, QWidget* buddy, int row, int column) {
        auto* l = new QLabel(caption, this);
        l->setBuddy(buddy);
        buddy->setAccessibleName(caption);
        grid->addWidget(l, row, column);
    };
    label(QStringLiteral("Title"), Subject, 0, 0);
    grid->addWidget(Subject, 0, 1, 1, 3);
    label(QStringLiteral("Priority"), Priority, 1, 0);
    grid->addWidget(Priority, 1, 1);
    label(QStringLiteral("Status"), Status, 1, 2);
    grid->addWidget(Status, 1, 3);
    // The dates one above the other, so that the longest label shares its column with no date.
    label(QStringLiteral("Due"), Due, 2, 0);
    grid->addWidget(Due, 2, 1);
    label(QStringLiteral("Est. Compl. Date"), EstComplDate, 3, 0);
    grid->addWidget(EstComplDate, 3, 1);
    label(QStringLiteral("Assigned To"), AssignedTo, 2, 2);
    grid->addWidget(AssignedTo, 2, 3);
    label(QStringLiteral("Project"), Project, 3, 2);
    grid->addWidget(Project, 3, 3);
    label(QStringLiteral("Description"), OriginalTxt, 4, 0);
    grid->addWidget(OriginalTxt, 5, 0, 1, 4);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2); // the lists need more room than the numbers and dates
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Ok);
    buttons->addWidget(CloseBtn);
    grid->addLayout(buttons, 6, 0, 1, 4);
}

bool TdlgTranslate::FormCreate() {
    UserIDs.clear();
    CurrentUserID = -1;
    LoginName = records::currentLogin();
    const QString module = ModulePath();
    if (module.isEmpty()) {
        Dialogs::message(QStringLiteral("Path of module not found"), MsgKind::Error, ownerWidget());
        return false;
    }
    DataPath = QDir::cleanPath(QFileInfo(module).absolutePath() + QStringLiteral("/Data"));
    QStringList displayNames;
    bool enabled = false;
    try {
        EDBDatabase1 = std::make_unique<engine::Database>(
            records::catalog(), QStringLiteral("VorrelMail-%1").arg(++g_connections));
        EDBDatabase1->open(DataPath);
        EProjects = std::make_unique<engine::TableDataset>(*EDBDatabase1, QStringLiteral("EProjects"),
                                                           QStringLiteral("Projects"));
        ETasks = std::make_unique<engine::TableDataset>(*EDBDatabase1, QStringLiteral("ETasks"),
                                                        QStringLiteral("Tasks"));
        EProjects->open();
        ETasks->open();
        loadProjects();
        const records::Choices users = records::userChoices(*EDBDatabase1);
        displayNames = users.names;
        for (const qint64 id : users.ids)
            UserIDs << QString::number(id);
        // The user is found as the program finds it at start-up, and only an enabled user may add tasks.
        if (const auto user = records::findLoginUser(*EDBDatabase1, LoginName)) {
            CurrentUserID = user->id;
            enabled = user->enabled;
        }
    } catch (const engine::EngineError& e) {
        // Without its tables the dialog could store nothing; better not to offer it.
        FormClose();
        Dialogs::message(e.message(), MsgKind::Error, ownerWidget());
        return false;
    }
    if (CurrentUserID == -1) {
        FormClose();
        Dialogs::message(LoginName + QStringLiteral(" has not been established as a Vorrel user."),
                         MsgKind::Error, ownerWidget());
        return false;
    }
    if (!enabled) {
        FormClose();
        Dialogs::message(
            QStringLiteral("User ") + LoginName +
                QStringLiteral(" is not enabled in the Vorrel database.  Please contact your Vorrel "
                               "administrator."),
            MsgKind::Error, ownerWidget());
        return false;
    }
    AssignedTo->addItems(displayNames);
    AssignedTo->setCurrentIndex(int(UserIDs.indexOf(QString::number(CurrentUserID))));
    return true;
}

void TdlgTranslate::loadProjects() {
    QList<controls::TreeComboBox::Item> items;
    items.append({controls::TreeComboBox::NoKey, controls::TreeComboBox::NoKey, QStringLiteral("(none)")});
    for (const records::ProjectChoice& p : records::projectChoices(*EDBDatabase1))
        items.append({p.id, p.parent, p.title});
    Project->setItems(items);
    Project->setKey(controls::TreeComboBox::NoKey);
    const int rowHeight = std::max(1, Project->fontMetrics().height() + 4);
    Project->setMaxVisibleItems(std::max(1, 200 / rowHeight));
}

void TdlgTranslate::setMail(const QString& subject, const QString& text) {
    // The editor takes a CR as a line break of its own: a mail's CR LF would show as two.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    OriginalTxt->setPlainText(lines);
    Subject->setText(subject);
}

void TdlgTranslate::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TdlgTranslate::FormShow() {
    Due->clear();
    EstComplDate->clear();
    Priority->setValue(5);
    Project->setKey(controls::TreeComboBox::NoKey);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    qApp->installEventFilter(this);
    Subject->setFocus(Qt::OtherFocusReason);
}

bool TdlgTranslate::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (event->type() != QEvent::KeyPress || !w || w->window() != this || !isVisible())
        return TParentedForm::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys are previewed by the window: Esc in any of its controls cancels. A drop-down open in a
    // window of its own takes its Esc first.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        reject();
        return true;
    }
    // An empty date editor keeps Tab for its date parts, which it does not show: the key would
    // never leave it.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        !(key->modifiers() & Qt::ControlModifier))
        for (controls::DateEdit* date : {Due, EstComplDate})
            if (date->isEmpty() && date->isAncestorOf(w)) {
                focusNextPrevChild(key->key() == Qt::Key_Tab);
                return true;
            }
    return TParentedForm::eventFilter(watched, event);
}

void TdlgTranslate::OkClick() {
    const int userIndex = AssignedTo->currentIndex();
    if (userIndex < 0 || userIndex >= UserIDs.size())
        return;
    records::AddedTask task;
    task.title = Subject->text();
    task.priority = Priority->value();
    task.statusText = Status->currentText();
    task.due = Due->dateTime();
    task.estComplDate = EstComplDate->dateTime();
    task.assignedToText = AssignedTo->currentText();
    if (Project->key() != controls::TreeComboBox::NoKey)
        task.projectTitle = Project->text();
    task.description = OriginalTxt->toPlainText();
    records::NewTask stored;
    stored.title = task.title;
    stored.priority = task.priority;
    stored.status = Status->currentIndex() + 1;
    stored.due = task.due != 0 ? engine::dateFromNumber(task.due) : kZeroDate;
    stored.estComplDate = task.estComplDate != 0 ? engine::dateFromNumber(task.estComplDate) : kZeroDate;
    stored.assignedTo = UserIDs.at(userIndex).toLongLong();
    stored.description = task.description;
    stored.project = Project->key() != controls::TreeComboBox::NoKey ? Project->key() : -1;
    try {
        const qint64 id =
            records::insertTask(*ETasks, stored, CurrentUserID, records::AddedTaskJournalText(task));
        // A host that must tell its mail client what became of the mail reads it here.
        setProperty("vorrelTask", id);
    } catch (const std::exception& e) {
        // Nothing was stored and the dialog keeps what the user typed, for another try or Cancel.
        // The message is the store's own; a failure to discard the new row (the database gone
        // meanwhile) adds its message rather than leaving the click.
        QStringList messages{errorText(e)};
        try {
            ETasks->cancel();
        } catch (const std::exception& more) {
            if (const QString m = errorText(more); !messages.contains(m))
                messages << m;
        }
        Dialogs::message(messages.join(QLatin1Char('\n')), MsgKind::Error, this);
        return;
    }
    accept();
}

void TdlgTranslate::done(int result) {
    FormClose();
    TParentedForm::done(result);
}

void TdlgTranslate::FormClose() {
    if (qApp)
        qApp->removeEventFilter(this);
    UserIDs.clear();
    ETasks.reset();
    EProjects.reset();
    EDBDatabase1.reset();
}
