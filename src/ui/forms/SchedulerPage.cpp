#include "forms/SchedulerPage.h"

#include "dialogs/MessageBox.h"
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

QTime TimeOfDay(TDateTime value) {
    const DateTimeParts parts = DecodeDateTime(value);
    return QTime(parts.hour, parts.minute, parts.second);
}

TDateTime TaskTime(const QTime& time) {
    TDateTime value = 0;
    TryEncodeDateTime({1899, 12, 30, time.hour(), time.minute(), time.second(), 0}, value);
    return value;
}

TDateTime TaskDate(const QDate& date) {
    TDateTime value = 0;
    TryEncodeDateTime({date.year(), date.month(), date.day(), 0, 0, 0, 0}, value);
    return value;
}

} // namespace

SchedulerPage::SchedulerPage(KBT& task, bool wizard, QWidget* parent)
    : EditorPage(task, parent), wizard_(wizard) {
    notScheduled_ = Radio(this, "rbNotScheduled", "Not scheduled");
    oneTime_ = Radio(this, "rbOneTimeRun", "One time run: ");
    startup_ = Radio(this, "rbWindowsStartup", "Windows startup");
    shutdown_ = Radio(this, "rbWindowsShutdown", "Windows shutdown");
    weeks_ = Radio(this, "rbDayOfWeek", "Day of week");
    days_ = Radio(this, "rbRunEvery", "Run every ");
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* radio : {notScheduled_, oneTime_, startup_, shutdown_, weeks_, days_})
        kinds->addButton(radio);
    oneTimeDate_ = new QDateEdit(this);
    oneTimeDate_->setObjectName("dtOneTimeDate");
    oneTimeDate_->setCalendarPopup(true);
    oneTimeTime_ = new QTimeEdit(this);
    oneTimeTime_->setObjectName("tmOneTimeTime");
    oneTimeTime_->setDisplayFormat("HH:mm");
    setDays_ = new QPushButton("Set days", this);
    setDays_->setObjectName("btnSetDays");
    setWorkDays_ = new QPushButton("Set working days", this);
    setWorkDays_->setObjectName("btnSetWorkingDays");
    dayCount_ = new QLineEdit(this);
    dayCount_->setObjectName("edtDays");
    dayCount_->setMaximumWidth(60);
    runMissed_ = new QCheckBox("Reschedule backup if missed", this);
    runMissed_->setObjectName("cbRunMissed");
    weekWhen_ = WhenChoices(this, "Week");
    dayWhen_ = WhenChoices(this, "Day");

    auto* grid = new QGridLayout(this);
    grid->addWidget(notScheduled_, 0, 0, 1, 4);
    grid->addWidget(oneTime_, 1, 0);
    grid->addWidget(oneTimeDate_, 1, 1);
    grid->addWidget(oneTimeTime_, 1, 2);
    grid->addWidget(startup_, 2, 0, 1, 4);
    grid->addWidget(shutdown_, 3, 0, 1, 4);
    grid->addWidget(weeks_, 4, 0);
    grid->addWidget(setDays_, 4, 1);
    int line = 5;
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
    grid->setRowStretch(line, 1);
    grid->setColumnStretch(3, 1);

    connect(kinds, &QButtonGroup::buttonToggled, this, [this] { Enable(); });
    connect(setDays_, &QPushButton::clicked, this, [this] { PickDays(weekDays_); });
    connect(setWorkDays_, &QPushButton::clicked, this, [this] { PickDays(workDays_); });
    connect(runMissed_, &QCheckBox::toggled, this, [this](bool on) {
        if (Loading())
            return;
        task_.FGeneral.SRunMissed = on;
        Stored();
    });
    connect(dayCount_, &QLineEdit::editingFinished, this, [this] {
        if (const std::optional<PageProblem> problem = CheckInputs()) {
            MessageBox::Inform(this, window()->windowTitle(), Q(problem->Message));
            dayCount_->setFocus();
        }
    });
}

// "On Time:", "On Startup" and "On Shutdown" of a group, the time enabled
// with the first.
SchedulerPage::When SchedulerPage::WhenChoices(QWidget* parent, const char* prefix) {
    When when;
    when.Time = Radio(parent, QString("rb%1Time").arg(prefix), "On Time:");
    when.Startup = Radio(parent, QString("rb%1Startup").arg(prefix), "On Startup");
    when.Shutdown = Radio(parent, QString("rb%1Shutdown").arg(prefix), "On Shutdown");
    when.Hour = new QTimeEdit(parent);
    when.Hour->setObjectName(QString("tm%1Hour").arg(prefix));
    when.Hour->setDisplayFormat("HH:mm");
    auto* group = new QButtonGroup(parent);
    for (QRadioButton* radio : {when.Time, when.Startup, when.Shutdown})
        group->addButton(radio);
    connect(group, &QButtonGroup::buttonToggled, this, [this] { Enable(); });
    return when;
}

void SchedulerPage::Enable() {
    oneTimeDate_->setEnabled(oneTime_->isChecked());
    oneTimeTime_->setEnabled(oneTime_->isChecked());
    setDays_->setEnabled(weeks_->isChecked());
    setWorkDays_->setEnabled(days_->isChecked());
    dayCount_->setEnabled(days_->isChecked());
    const std::pair<When*, bool> groups[] = {{&weekWhen_, weeks_->isChecked()},
                                             {&dayWhen_, days_->isChecked()}};
    for (const auto& [when, chosen] : groups) {
        for (QRadioButton* radio : {when->Time, when->Startup, when->Shutdown})
            radio->setEnabled(chosen);
        when->Hour->setEnabled(chosen && when->Time->isChecked());
    }
}

void SchedulerPage::PickDays(int64_t& days) {
    DaySelectDialog dialog(days, this);
    if (dialog.exec() == QDialog::Accepted)
        days = dialog.Days();
}

void SchedulerPage::Show() {
    if (shown_)
        return;
    shown_ = true;
    const TmGeneral& g = task_.FGeneral;
    QRadioButton* kind = notScheduled_;
    if (g.SDays)
        kind = days_;
    else if (g.SWeeks)
        kind = weeks_;
    else if (g.SWindowsShutDown)
        kind = shutdown_;
    else if (g.SWindowsStartup)
        kind = startup_;
    else if (!g.SOneTimeRun.empty())
        kind = oneTime_;
    kind->setChecked(true);
    const QDateTime now = QDateTime::currentDateTime();
    if (wizard_ || g.SOneTimeRun.empty()) {
        oneTimeDate_->setDate(now.date());
        oneTimeTime_->setTime(now.time());
    } else {
        const DateTimeParts date = DecodeDateTime(g.SOneTimeRunDate);
        oneTimeDate_->setDate(QDate(date.year, date.month, date.day));
        oneTimeTime_->setTime(TimeOfDay(g.SOneTimeRunTime));
    }
    const std::pair<When*, std::pair<int64_t, TDateTime>> groups[] = {
        {&weekWhen_, {g.SWeeks_when, g.SWeeks_hour}}, {&dayWhen_, {g.SDays_when, g.SDays_hour}}};
    for (const auto& [when, stored] : groups) {
        const auto [choice, hour] = stored;
        (choice == 0 ? when->Startup : choice == 1 ? when->Shutdown : when->Time)->setChecked(true);
        when->Hour->setTime(wizard_ ? now.time() : TimeOfDay(hour));
    }
    dayCount_->setText(QString::number(g.SDays_days));
    weekDays_ = g.SWeeks_days;
    workDays_ = g.SWork_days;
    runMissed_->setChecked(g.SRunMissed);
    Enable();
}

std::optional<PageProblem> SchedulerPage::CheckInputs() {
    if (ParseDaysField(S(dayCount_->text())))
        return std::nullopt;
    return PageProblem{"SDays_days", DaysFieldError(), false};
}

QWidget* SchedulerPage::WidgetFor(const std::string& field) {
    return field == "SDays_days" ? dayCount_ : nullptr;
}

void SchedulerPage::Commit() {
    ScheduleSettings settings;
    settings.NotScheduled = notScheduled_->isChecked();
    settings.OneTime = oneTime_->isChecked();
    settings.OneTimeDate = TaskDate(oneTimeDate_->date());
    settings.OneTimeTime = TaskTime(oneTimeTime_->time());
    settings.WindowsStartup = startup_->isChecked();
    settings.WindowsShutDown = shutdown_->isChecked();
    settings.Weeks = weeks_->isChecked();
    settings.Days = days_->isChecked();
    const auto whenOf = [](const When& when, bool chosen) -> std::optional<int64_t> {
        if (!chosen)
            return std::nullopt;
        return when.Startup->isChecked() ? 0 : when.Shutdown->isChecked() ? 1 : 2;
    };
    settings.WeeksWhen = whenOf(weekWhen_, settings.Weeks);
    settings.DaysWhen = whenOf(dayWhen_, settings.Days);
    settings.WeeksHour = TaskTime(weekWhen_.Hour->time());
    settings.DaysHour = TaskTime(dayWhen_.Hour->time());
    settings.DaysCount = ParseDaysField(S(dayCount_->text())).value_or(0);
    settings.WeekDays = weekDays_;
    settings.WorkDays = workDays_;
    SaveSchedule(task_.FGeneral, settings, ScheduleEditor::Backup,
                 DateTimeFromSystem(std::chrono::system_clock::now()));
}

} // namespace kelvo::ui
