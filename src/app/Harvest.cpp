/*
 * Shares one harvest's state between the front end's thread and the listing and download threads.
 * mutex_ guards the settings, extension settings, folder texts, running job and last results, and
 * each getter returns a copy taken under it; threadMutex_ guards the two std::thread objects. The
 * commands move the atomic state flags with compare-and-swap, so a press while idle starts a
 * thread and a press while running becomes a stop request. Settings changes go to the settings
 * file under mutex_, and a failed save is reported once, after the lock is released.
 */
#include "app/Harvest.h"

#include "app/GetListFunc.h"
#include "app/LinuxSettings.h"
#include "app/SettingsFolder.h"

#include <QCoreApplication>
#include <algorithm>
#include <system_error>

Harvest::Harvest(const QString& settingsFolder) : settingsFolder_(settingsFolder) {}

// Stops whatever runs, then joins both threads, so no job thread still uses this object once its
// members are destroyed.
Harvest::~Harvest() {
    if (nListState.load() == LIST_RUNNING) {
        nListState = LIST_STOP_REQUESTED;
    }
    if (jobState.load() != JOB_IDLE) {
        RequestDownloadStop();
    }
    WaitForJobs();
}

// Loads under mutex_ and reports a failed write-back only after unlocking; the result says whether
// the file was read, not whether it was saved.
bool Harvest::LoadSettingsFile() {
    QString error;
    bool read = false;
    {
        std::lock_guard lock(mutex_);
        read = LoadSettings(settings_, settingsFolder_, &error);
    }
    SettingsNotSaved(error);
    return read;
}

SettingsBlock Harvest::Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

// The wrapped change always counts as made, so ChangeSettingsFile writes the file on each call,
// and settings_ takes the file's current contents with the change applied.
void Harvest::UpdateSettings(const std::function<void(SettingsBlock&)>& change) {
    QString error;
    {
        std::lock_guard lock(mutex_);
        ChangeSettingsFile(
            settings_, settingsFolder_,
            [&change](SettingsBlock& block) {
                change(block);
                return true;
            },
            &error);
    }
    SettingsNotSaved(error);
}

bool Harvest::AddToHistory(int which, const QString& text) {
    QString error;
    bool added = false;
    {
        std::lock_guard lock(mutex_);
        // AddHistoryEntry's result decides whether the file is written: a rejected text saves
        // nothing and the method returns false.
        added = ChangeSettingsFile(
            settings_, settingsFolder_,
            [which, &text](SettingsBlock& block) { return AddHistoryEntry(block, which, text); },
            &error);
    }
    SettingsNotSaved(error);
    return added;
}

void Harvest::SettingsNotSaved(const QString& error) {
    // The checks run in this order so that an empty error or a missing view leaves settingsWarned_
    // unset; only the first real failure seen with a view is shown, once for the object's whole
    // life.
    if (error.isEmpty() || view_ == nullptr || settingsWarned_.exchange(true)) {
        return;
    }
    view_->ShowMessage(QCoreApplication::translate("Quorvix", "设置无法保存：%1").arg(error),
                       QCoreApplication::translate("Quorvix", "提示"));
}

ExtensionSettings Harvest::Extensions() const {
    std::lock_guard lock(mutex_);
    return extensions_;
}

void Harvest::RereadExtensionSettings() {
    // Copies the values under the lock, lets ReadExtensionSettings work on the copy without
    // holding it, then stores the result under the lock again.
    ExtensionSettings values = Extensions();
    ReadExtensionSettings(values, settingsFolder_);
    std::lock_guard lock(mutex_);
    extensions_ = values;
}

QString Harvest::AccountFolder() const {
    std::lock_guard lock(mutex_);
    return accountFolder_;
}

QString Harvest::SubFolder() const {
    std::lock_guard lock(mutex_);
    return subFolder_;
}

QString Harvest::ForumName() const {
    std::lock_guard lock(mutex_);
    return forumName_;
}

void Harvest::SetAccountFolder(const QString& text) {
    std::lock_guard lock(mutex_);
    accountFolder_ = text;
}

void Harvest::SetSubFolder(const QString& text) {
    std::lock_guard lock(mutex_);
    subFolder_ = text;
}

void Harvest::SetForumName(const QString& text) {
    std::lock_guard lock(mutex_);
    forumName_ = text;
}

bool Harvest::DownloadRunning() const {
    std::lock_guard lock(mutex_);
    return job_ != nullptr;
}

QString Harvest::CurrentAlbumFolder() const {
    std::lock_guard lock(mutex_);
    return job_ ? job_->CurrentAlbumFolder() : QString();
}

ListingSummary Harvest::LastListing() const {
    std::lock_guard lock(mutex_);
    return lastListing_;
}

JobResult Harvest::LastResult() const {
    std::lock_guard lock(mutex_);
    return lastResult_;
}

void Harvest::SetLastListing(const ListingSummary& summary) {
    std::lock_guard lock(mutex_);
    lastListing_ = summary;
}

bool Harvest::GetAlbumsCommand() {
    // Until bReady is 1 the command does nothing and still reports success.
    if (bReady.load() != 1) {
        return true;
    }
    uint8_t running = LIST_RUNNING;
    // A running listing becomes a stop request in one atomic step; a listing already asked to stop
    // is then left alone by the next check.
    if (nListState.compare_exchange_strong(running, LIST_STOP_REQUESTED)) {
        return true;
    }
    if (nListState.load() != LIST_IDLE) {
        return true;
    }
    view().ResetGrid();
    albums.ClearAlbums();
    // The state is set to running before the thread starts, so a second press during setup is
    // taken as a stop.
    nListState = LIST_RUNNING;
    nListType = LIST_TYPE_NONE;
    nSourceKind = 1;

    std::lock_guard lock(threadMutex_);
    // Assigning over a joinable std::thread calls std::terminate, so the previous listing thread
    // is joined first, waiting if it is still finishing.
    JoinFinished(listThread_);
    try {
        // Counted before the thread exists, so JobsRunning is true as soon as the thread can run;
        // the catch undoes the count because no thread started.
        ++runningJobs_;
        listThread_ = std::thread([this] {
            GetListFunc(*this);
            --runningJobs_;
        });
    } catch (const std::system_error&) {
        --runningJobs_;
        view().ShowMessage(QStringLiteral("Create thread:GetListFunc failed."), QString());
        return false;
    }
    return true;
}

DownloadJobInputs Harvest::ReadDownloadInputs() {
    DownloadJobInputs inputs;
    inputs.savePath = view().SavePathText();
    inputs.sources.append(ListedSource());
    const int count = albums.size();
    // Indexes outside the album list are dropped and the view's order is kept: with 3 albums and
    // chosen {2, 5, 0}, the job gets albums 2 and 0.
    for (int index : view().ChosenAlbums()) {
        if (index >= 0 && index < count) {
            inputs.albums.append(albums.at(index));
        }
    }
    const SettingsBlock settings = Settings();
    // Clamped to a valid slot of the settings arrays, e.g. -1 reads slot 0.
    const int kind = std::clamp(nSourceKind.load(), 0, kSourceKindSlots - 1);
    inputs.rules = settings.saveRules[kind];
    inputs.params = settings.downloadParams[kind];
    inputs.retries = retries.load();
    inputs.folderRecords = AlbumFolderRecordsFile();
    // The INI settings are read again on every call rather than kept.
    const LinuxSettings linuxSettings = LoadLinuxSettings(settingsFolder_);
    if (linuxSettings.archive) {
        inputs.archivePath = ArchiveFileOf(linuxSettings, settingsFolder_);
    }
    if (linuxSettings.transport == TransportChoice::Aria2Rpc) {
        inputs.aria2.rpc = linuxSettings.aria2Rpc;
        inputs.aria2.secret = linuxSettings.aria2Secret;
    }
    // Applied last, so terminal options override everything read above.
    if (jobOverrides) {
        jobOverrides(inputs);
    }
    return inputs;
}

JobSource Harvest::ListedSource() {
    JobSource source;
    source.address = view().AddressText().trimmed();
    source.accountFolder = AccountFolder();
    source.subFolder = SubFolder();
    source.forumName = ForumName();
    source.listType = nListType.load();
    source.listedAlbums = static_cast<uint32_t>(albums.size());
    return source;
}

bool Harvest::DownloadCommand() {
    // Idle to running in one step: a second press (or a stop from another thread) while this
    // one sets up is a stop, never a second job.
    uint8_t idle = JOB_IDLE;
    if (!jobState.compare_exchange_strong(idle, JOB_RUNNING)) {
        RequestDownloadStop();
        return true;
    }
    RereadExtensionSettings();
    DownloadJobInputs inputs = ReadDownloadInputs();
    // Records the number of albums actually kept, not the view's raw selection.
    albums.nSelected = static_cast<uint32_t>(inputs.albums.size());
    if (inputs.albums.isEmpty()) {
        jobState = JOB_IDLE;  // nothing to do: no job starts
        view().ShowMessage(QCoreApplication::translate("Quorvix", "请先选择要下载的相册"),
                           QCoreApplication::translate("Quorvix", "提示"));
        return true;
    }
    return StartDownloadJob(std::move(inputs));
}

bool Harvest::RetryFailedCommand() {
    // The failures are copied before the state check; with none, the state is left untouched and
    // nothing starts.
    const QList<PictureFailure> failures = LastResult().failures;
    uint8_t idle = JOB_IDLE;
    if (failures.isEmpty() || !jobState.compare_exchange_strong(idle, JOB_RUNNING)) {
        return false;
    }
    RereadExtensionSettings();
    DownloadJobInputs inputs = ReadDownloadInputs();
    // The retry job gets only the failed pictures and no albums; list-only and open-folder are
    // cleared from its options and its aria2 input is emptied.
    inputs.albums.clear();
    inputs.retry = failures;
    inputs.rules.optionFlags &= static_cast<uint16_t>(~(OPT_LIST_ONLY | OPT_OPEN_FOLDER));
    inputs.aria2Input.clear();
    return StartDownloadJob(std::move(inputs));
}

bool Harvest::StartDownloadJob(DownloadJobInputs inputs) {
    auto job = std::make_shared<DownloadJob>(std::move(inputs), view());
    {
        std::lock_guard lock(mutex_);
        // job_ is published before jobState is checked: a stop that came earlier found no job_, so
        // the check below stops the job; a later stop finds job_ itself.
        job_ = job;
    }
    if (jobState.load() == JOB_STOP_REQUESTED) {
        job->RequestStop();  // the stop came while the job was set up
    }
    std::lock_guard lock(threadMutex_);
    JoinFinished(downloadThread_);
    try {
        ++runningJobs_;
        // The lambda holds its own shared_ptr, so the job lives until the thread ends even after
        // job_ is reset.
        downloadThread_ = std::thread([this, job] {
            RunDownloadJob(job);
            --runningJobs_;
        });
    } catch (const std::system_error&) {
        // A thread that failed to start leaves no job behind: the state returns to idle and job_
        // is cleared, so the next press starts afresh.
        --runningJobs_;
        jobState = JOB_IDLE;
        {
            std::lock_guard stateLock(mutex_);
            job_.reset();
        }
        view().ShowMessage(QStringLiteral("Create thread:DownPicFunc failed."), QString());
        return false;
    }
    return true;
}

// The download job's thread: runs the job, then returns the window to its idle state (the state
// flag first, so that the next press of the button starts a job again) and opens the folder.
void Harvest::RunDownloadJob(const std::shared_ptr<DownloadJob>& job) {
    const JobResult result = job->Run();
    {
        std::lock_guard lock(mutex_);
        // lastResult_ is stored before jobState becomes idle, so a retry accepted after that sees
        // this job's failures.
        lastResult_ = result;
        job_.reset();
    }
    jobState = JOB_IDLE;
    // A job whose setup failed gets no JobFinished call.
    if (!result.setupFailed) {
        view().JobFinished(result);
    }
    if (!result.openFolder.isEmpty()) {
        view().OpenFolder(result.openFolder);
    }
}

void Harvest::RequestDownloadStop() {
    // Only a running job can be stopped; a stop while idle does not stop the next job.
    uint8_t running = JOB_RUNNING;
    if (!jobState.compare_exchange_strong(running, JOB_STOP_REQUESTED)) {
        return;
    }
    // job_ is copied under mutex_ and RequestStop is called after unlocking, so the lock is not
    // held during that call.
    std::shared_ptr<DownloadJob> job;
    {
        std::lock_guard lock(mutex_);
        job = job_;
    }
    if (job) {
        job->RequestStop();
    }
}

void Harvest::WaitForJobs() {
    // Holds threadMutex_, as the commands do when they replace a thread object.
    std::lock_guard lock(threadMutex_);
    JoinFinished(listThread_);
    JoinFinished(downloadThread_);
}

// Waits only for a thread it still owns; a default-constructed or already joined thread is
// skipped.
void Harvest::JoinFinished(std::thread& thread) {
    if (thread.joinable()) {
        thread.join();
    }
}
