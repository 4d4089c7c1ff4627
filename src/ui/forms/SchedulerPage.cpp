/*
 * Builds the schedule page for either the backup or the synchronization editor. It has a set of
 * exclusive run kinds and two When groups, weekly and every-n-days, each choosing time, startup or
 * shutdown. It also has day pickers, a missed-runs box and, for synchronization, an enable switch.
 * Controls that one editor lacks stay null, and each use checks for them. Show fills the page from
 * TmGeneral once, Enable recomputes which inputs are usable after every toggle, and Commit turns
 * the page into ScheduleSettings and hands it to SaveSchedule. Only the missed-runs box and the
 * switch write the task at once.
 */
#include "forms/SchedulerPage.h"

#include "dialogs/MessageBox.h"
#include "dialogs/ModalRun.h"
#include "pickers/DaySelectDialog.h"
#include "program/QtText.h"
#include "schedule/ScheduleSettings.h"
#include "task/KBT.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

QRadioButton* Radio(QWidget* parent, const QString& name, const char* text) {
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(name);
    return radio;
}

// Keeps only the hour, minute and second of a task date-time; the date and milliseconds are
// dropped.
QTime TimeOfDay(TDateTime value) {
    const DateTimeParts parts = DecodeDateTime(value);
    return QTime(parts.hour, parts.minute, parts.second);
}

// Encodes the time of day on the fixed date written here, with milliseconds at zero. value is set
// to 0 before the call, and the encoder's success flag is not checked.
TDateTime TaskTime(const QTime& time) {
    TDateTime value = 0;
    TryEncodeDateTime({1899, 12, 30, time.hour(), time.minute(), time.second(), 0}, value);
    return value;
}

// The result is midnight of the given date, encoded the same way as TaskTime.
TDateTime TaskDate(const QDate& date) {
    TDateTime value = 0;
    TryEncodeDateTime({date.year(), date.month(), date.day(), 0, 0, 0, 0}, value);
    return value;
}

} // namespace

// Choices must run before Place, and the When groups must be built before Place, because Place
// lays out the pointers these calls create.
SchedulerPage::SchedulerPage(KBT& task, bool wizard, QWidget* parent, ScheduleEditor editor)
    : EditorPage(task, parent), wizard_(wizard), editor_(editor) {
    Choices();
    setDays_ = new QPushButton("Set days", this);
    setDays_->setObjectName("btnSetDays");
    setWorkDays_ = new QPushButton("Set working days", this);
    setWorkDays_->setObjectName("btnSetWorkingDays");
    dayCount_ = new QLineEdit(this);
    dayCount_->setObjectName("edtDays");
    dayCount_->setMaximumWidth(60);
    // The editor kind picks the captions and object names: synchronization gets "chkSRunMissed",
    // backup gets "cbRunMissed".
    const bool sync = editor_ == ScheduleEditor::Synchronization;
    runMissed_ = new QCheckBox(sync ? "Run missed schedules" : "Reschedule backup if missed", this);
    runMissed_->setObjectName(sync ? "chkSRunMissed" : "cbRunMissed");
    weekWhen_ = WhenChoices(this, "Week");
    dayWhen_ = WhenChoices(this, "Day");
    Place();
    // PickDays edits the member in place, so the chosen day mask lives on the page until Commit
    // copies it into the settings.
    connect(setDays_, &QPushButton::clicked, this, [this] { PickDays(weekDays_); });
    connect(setWorkDays_, &QPushButton::clicked, this, [this] { PickDays(workDays_); });
    connect(runMissed_, &QCheckBox::toggled, this, [this](bool on) {
        if (Loading())
            return;
        task_.FGeneral.SRunMissed = on;
        Stored();
    });
    // The switch exists only for synchronization. Enable runs even while loading, so the controls
    // follow the switch when Show sets it.
    if (enabled_)
        connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
            Enable();
            if (Loading())
                return;
            task_.FGeneral.EnabledScheduler = on;
            Stored();
        });
    // Leaving the field with bad text only informs the user and returns focus; the text is kept,
    // and CheckInputs refuses it again.
    connect(dayCount_, &QLineEdit::editingFinished, this, [this] {
        if (!ParseDaysField(S(dayCount_->text()))) {
            MessageBox::Inform(this, window()->windowTitle(), Q(DaysFieldError()));
            dayCount_->setFocus();
        }
    });
}

// The editor's own choices of when the task runs.
void SchedulerPage::Choices() {
    // Every radio on the page shares this as parent, so without button groups Qt's
    // auto-exclusivity would merge the kinds and the When choices into one set. This group keeps
    // the kinds exclusive only among themselves.
    auto* kinds = new QButtonGroup(this);
    if (editor_ == ScheduleEditor::Backup) {
        notScheduled_ = Radio(this, "rbNotScheduled", "Not scheduled");
        oneTime_ = Radio(this, "rbOneTimeRun", "One time run: ");
        startup_ = Radio(this, "rbWindowsStartup", "Windows startup");
        shutdown_ = Radio(this, "rbWindowsShutdown", "Windows shutdown");
        weeks_ = Radio(this, "rbDayOfWeek", "Day of week");
        days_ = Radio(this, "rbRunEvery", "Run every ");
        oneTimeDate_ = new QDateEdit(this);
        oneTimeDate_->setObjectName("dtOneTimeDate");
        oneTimeDate_->setCalendarPopup(true);
        oneTimeTime_ = new QTimeEdit(this);
        oneTimeTime_->setObjectName("tmOneTimeTime");
        oneTimeTime_->setDisplayFormat("HH:mm");
    } else {
        startup_ = Radio(this, "rbSWindowsStartup", "Windows Startup");
        shutdown_ = Radio(this, "rbSWindowsShutDown", "Windows Shutdown");
        folderChange_ = Radio(this, "rbSFolderChange", "On Folder Changes");
        weeks_ = Radio(this, "rbSWeeks", "Day of week");
        days_ = Radio(this, "rbSDays", "Run every ");
        enabled_ = new QCheckBox("Enable scheduler for this task!", this);
        enabled_->setObjectName("chkSDisable");
    }
    // Radios the current editor does not create are null and are skipped.
    for (QRadioButton* radio :
         {notScheduled_, oneTime_, startup_, shutdown_, folderChange_, weeks_, days_})
        if (radio)
            kinds->addButton(radio);
    connect(kinds, &QButtonGroup::buttonToggled, this, [this] { Enable(); });
}

// line counts grid rows as they are used. For the backup editor the rows are: not scheduled 0,
// one-time 1, startup 2, shutdown 3, weeks 4, week When rows 5–7, every-n-days row 8, day When
// rows 9–11, missed runs 12, and stretch 13.
void SchedulerPage::Place() {
    auto* grid = new QGridLayout(this);
    int line = 0;
    if (enabled_)
        grid->addWidget(new QLabel("The program will process your data at specific time, if you "
                                   "enable scheduling:",
                                   this),
                        line++, 0, 1, 4);
    if (notScheduled_) {
        grid->addWidget(notScheduled_, line++, 0, 1, 4);
        grid->addWidget(oneTime_, line, 0);
        grid->addWidget(oneTimeDate_, line, 1);
        grid->addWidget(oneTimeTime_, line++, 2);
    }
    for (QRadioButton* radio : {startup_, shutdown_, folderChange_})
        if (radio)
            grid->addWidget(radio, line++, 0, 1, 4);
    grid->addWidget(weeks_, line, 0);
    grid->addWidget(setDays_, line++, 1);
    // Both groups share one loop. The days group first gets its "Run every n day(s)" row with the
    // working-days button, then each group takes three rows: time with hour, startup, and
    // shutdown.
    for (When* when : {&weekWhen_, &dayWhen_}) {
        if (when == &dayWhen_) {
            auto* every = new QHBoxLayout;
            every->addWidget(days_);
            every->addWidget(dayCount_);
            every->addWidget(new QLabel("day(s)", this));
            every->addStretch();
            grid->addLayout(every, line, 0, 1, 2);
            grid->addWidget(setWorkDays_, line++, 2);
        }
        grid->addWidget(when->Time, line, 1);
        grid->addWidget(when->Hour, line++, 2);
        grid->addWidget(when->Startup, line++, 1);
        grid->addWidget(when->Shutdown, line++, 1);
    }
    grid->addWidget(runMissed_, line++, 0, 1, 4);
    if (enabled_)
        grid->addWidget(enabled_, line++, 0, 1, 4);
    // The empty row below the last control takes the extra height, and column 3 takes the extra
    // width, so the controls stay packed at the top left.
    grid->setRowStretch(line, 1);
    grid->setColumnStretch(3, 1);
}

// "On Time:", "On Startup" and "On Shutdown" of a group, the time enabled
// with the first.
SchedulerPage::When SchedulerPage::WhenChoices(QWidget* parent, const char* prefix) {
    // Object names are built from the prefix: "Week" gives rbWeekTime, rbWeekStartup,
    // rbWeekShutdown and tmWeekHour. Synchronization shows a 12-hour clock.
    const bool sync = editor_ == ScheduleEditor::Synchronization;
    When when;
    when.Time = Radio(parent, QString("rb%1Time").arg(prefix), sync ? "at" : "On Time:");
    when.Startup =
        Radio(parent, QString("rb%1Startup").arg(prefix), sync ? "at startup." : "On Startup");
    when.Shutdown =
        Radio(parent, QString("rb%1Shutdown").arg(prefix), sync ? "at shutdown." : "On Shutdown");
    when.Hour = new QTimeEdit(parent);
    when.Hour->setObjectName(QString("tm%1Hour").arg(prefix));
    when.Hour->setDisplayFormat(sync ? "hh:mm AP" : "HH:mm");
    // Each When gets its own group, so its three radios exclude only one another.
    auto* group = new QButtonGroup(parent);
    for (QRadioButton* radio : {when.Time, when.Startup, when.Shutdown})
        group->addButton(radio);
    connect(group, &QButtonGroup::buttonToggled, this, [this] { Enable(); });
    return when;
}

// Only the chosen group's inputs are enabled; the synchronization's switch
// turned off disables them all.
void SchedulerPage::Enable() {
    // on is true when there is no switch, as in the backup editor, or when the switch is checked.
    const bool on = !enabled_ || enabled_->isChecked();
    if (oneTime_) {
        oneTimeDate_->setEnabled(oneTime_->isChecked());
        oneTimeTime_->setEnabled(oneTime_->isChecked());
    }
    // The kind radios are disabled only by the switch, so in the backup editor they always stay
    // enabled.
    for (QRadioButton* radio : {startup_, shutdown_, folderChange_, weeks_, days_})
        if (radio && enabled_)
            radio->setEnabled(on);
    runMissed_->setEnabled(on);
    // With the switch off, both weeks and days are false, so every When radio is disabled even if
    // it is checked.
    const bool weeks = on && weeks_->isChecked(), days = on && days_->isChecked();
    setDays_->setEnabled(weeks);
    setWorkDays_->setEnabled(days);
    dayCount_->setEnabled(days);
    const std::pair<When*, bool> groups[] = {{&weekWhen_, weeks}, {&dayWhen_, days}};
    for (const auto& [when, chosen] : groups) {
        for (QRadioButton* radio : {when->Time, when->Startup, when->Shutdown})
            radio->setEnabled(chosen);
        // The hour is usable only when its group is chosen and that group's Time radio is checked.
        when->Hour->setEnabled(chosen && when->Time->isChecked());
    }
}

// The dialog starts from the current mask; a rejected dialog leaves the mask unchanged.
void SchedulerPage::PickDays(int64_t& days) {
    DaySelectDialog dialog(days, this);
    if (ModalRun::Exec(dialog))
        days = dialog.Days();
}

void SchedulerPage::Show() {
    // Later visits to the page keep the user's edits, because the task is written only on Commit.
    if (shown_)
        return;
    shown_ = true;
    const TmGeneral& g = task_.FGeneral;
    // Kinds are tried in priority order: days, weeks, folder change, shutdown, startup, then
    // one-time. If SDays and SWeeks are both set, days wins. If nothing matches in the
    // synchronization editor, kind stays null and no kind is checked.
    QRadioButton* kind = notScheduled_;
    if (g.SDays)
        kind = days_;
    else if (g.SWeeks)
        kind = weeks_;
    else if (g.SFolderChange && folderChange_)
        kind = folderChange_;
    else if (g.SWindowsShutDown)
        kind = shutdown_;
    else if (g.SWindowsStartup)
        kind = startup_;
    else if (!g.SOneTimeRun.empty() && oneTime_)
        kind = oneTime_;
    if (kind)
        kind->setChecked(true);
    const QDateTime now = QDateTime::currentDateTime();
    // In the wizard, or when no one-time run is stored, the date and time start at now.
    if (oneTime_ && (wizard_ || g.SOneTimeRun.empty())) {
        oneTimeDate_->setDate(now.date());
        oneTimeTime_->setTime(now.time());
    } else if (oneTime_) {
        const DateTimeParts date = DecodeDateTime(g.SOneTimeRunDate);
        oneTimeDate_->setDate(QDate(date.year, date.month, date.day));
        oneTimeTime_->setTime(TimeOfDay(g.SOneTimeRunTime));
    }
    if (enabled_)
        enabled_->setChecked(g.EnabledScheduler);
    const std::pair<When*, std::pair<int64_t, TDateTime>> groups[] = {
        {&weekWhen_, {g.SWeeks_when, g.SWeeks_hour}}, {&dayWhen_, {g.SDays_when, g.SDays_hour}}};
    for (const auto& [when, stored] : groups) {
        const auto [choice, hour] = stored;
        (choice == 0 ? when->Startup : choice == 1 ? when->Shutdown : when->Time)->setChecked(true);
        // The wizard starts both hour edits at the current time instead of the stored hours.
        when->Hour->setTime(wizard_ ? now.time() : TimeOfDay(hour));
    }
    dayCount_->setText(QString::number(g.SDays_days));
    weekDays_ = g.SWeeks_days;
    workDays_ = g.SWork_days;
    runMissed_->setChecked(g.SRunMissed);
    Enable();
}

std::optional<PageProblem> SchedulerPage::CheckInputs() {
    if (!ParseDaysField(S(dayCount_->text())))
        return PageProblem{"SDays_days", DaysFieldError(), false};
    // Empty day sets are checked against the scheduler's on state, which is always on when there
    // is no switch.
    if (const auto problem = EmptyDaySetProblem(Settings(), !enabled_ || enabled_->isChecked()))
        return PageProblem{problem->Field, problem->Message, false};
    return std::nullopt;
}

QWidget* SchedulerPage::WidgetFor(const std::string& field) {
    if (field == "SWork_days")
        return setWorkDays_;
    if (field == "SWeeks_days")
        return setDays_;
    return field == "SDays_days" ? dayCount_ : nullptr;
}

// The current time is passed so that SaveSchedule can work out the next run from it.
void SchedulerPage::Commit() {
    SaveSchedule(task_.FGeneral, Settings(), editor_,
                 DateTimeFromSystem(std::chrono::system_clock::now()));
}

// What the page holds, as the core's schedule record.
ScheduleSettings SchedulerPage::Settings() const {
    ScheduleSettings settings;
    // One-time fields are filled only in the backup editor; otherwise they keep ScheduleSettings'
    // defaults.
    if (oneTime_) {
        settings.NotScheduled = notScheduled_->isChecked();
        settings.OneTime = oneTime_->isChecked();
        settings.OneTimeDate = TaskDate(oneTimeDate_->date());
        settings.OneTimeTime = TaskTime(oneTimeTime_->time());
    }
    settings.FolderChange = folderChange_ && folderChange_->isChecked();
    settings.WindowsStartup = startup_->isChecked();
    settings.WindowsShutDown = shutdown_->isChecked();
    settings.Weeks = weeks_->isChecked();
    settings.Days = days_->isChecked();
    // A group that is not chosen gives no value; a chosen group gives 0 for startup, 1 for
    // shutdown and 2 for time.
    const auto whenOf = [](const When& when, bool chosen) -> std::optional<int64_t> {
        if (!chosen)
            return std::nullopt;
        return when.Startup->isChecked() ? 0 : when.Shutdown->isChecked() ? 1 : 2;
    };
    settings.WeeksWhen = whenOf(weekWhen_, settings.Weeks);
    settings.DaysWhen = whenOf(dayWhen_, settings.Days);
    // A time of a group not chosen is no choice: the task keeps its own.
    settings.WeeksHour =
        settings.Weeks ? TaskTime(weekWhen_.Hour->time()) : task_.FGeneral.SWeeks_hour;
    settings.DaysHour = settings.Days ? TaskTime(dayWhen_.Hour->time()) : task_.FGeneral.SDays_hour;
    // Text that does not parse gives a count of 0.
    settings.DaysCount = ParseDaysField(S(dayCount_->text())).value_or(0);
    settings.WeekDays = weekDays_;
    settings.WorkDays = workDays_;
    return settings;
}

} // namespace kelvo::ui
