/*
 * Keeps the scripted answers and call records of the sync fakes, and asks the operating system
 * about this process's descriptors, children and threads. Each fake guards its state with its own
 * mutex, so a test can set answers and read records while other threads call the fake. Readers
 * return copies made under the lock, so a result is a snapshot that later calls do not change. The
 * process probes use /proc, or sysctl and Mach calls where the Mach header exists.
 */
#include "support/SyncFakes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>
#if __has_include(<mach/mach.h>)
// Systems without /proc (macOS) answer through sysctl and the Mach task.
#include <mach/mach.h>
#include <sys/sysctl.h>
#define CAPLUMINA_TEST_MACH 1
#endif

namespace caplumina::test {

std::optional<ScriptOutput> ScriptedRunner::run(const std::string& script, double timeoutSeconds) {
    // The hook runs before the mutex is taken, so it may call push() or scripts() on this runner
    // without deadlock. A reply pushed there into an empty queue answers this same run.
    if (onRun)
        onRun();
    std::lock_guard lock(mutex_);
    // Recorded before the queue is looked at, so a run without a reply is still listed. Both lists
    // grow under one lock, so the same index in each belongs to the same run.
    scripts_.push_back(script);
    timeouts_.push_back(timeoutSeconds);
    if (replies_.empty())
        return std::nullopt;
    auto reply = std::move(replies_.front());
    replies_.pop_front();
    return reply;
}

// Takes no reply from the queue and does not call onRun; these scripts stay out of scripts().
void ScriptedRunner::runToCompletion(const std::string& script) {
    std::lock_guard lock(mutex_);
    completed_.push_back(script);
}

void ScriptedRunner::push(std::optional<ScriptOutput> reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
}

std::vector<std::string> ScriptedRunner::scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
}

std::vector<double> ScriptedRunner::timeouts() const {
    std::lock_guard lock(mutex_);
    return timeouts_;
}

std::vector<std::string> ScriptedRunner::completedScripts() const {
    std::lock_guard lock(mutex_);
    return completed_;
}

std::vector<int> FakeRunningApps::processIdentifiers(const std::string& identity) const {
    std::lock_guard lock(mutex_);
    ++queries_;
    auto it = apps_.find(identity);
    return it == apps_.end() ? std::vector<int>{} : it->second;
}

// Not counted in queries(), which counts process lookups alone.
std::optional<bool> FakeRunningApps::saysFullscreen(const std::string& identity) const {
    std::lock_guard lock(mutex_);
    const auto it = says_.find(identity);
    return it == says_.end() ? std::nullopt : std::optional<bool>(it->second);
}

void FakeRunningApps::setSaysFullscreen(const std::string& identity, std::optional<bool> says) {
    std::lock_guard lock(mutex_);
    // None removes the entry, while false is stored as a real answer, so the two stay distinct for
    // the reader.
    if (says)
        says_[identity] = *says;
    else
        says_.erase(identity);
}

void FakeRunningApps::set(const std::string& identity, std::vector<int> pids) {
    std::lock_guard lock(mutex_);
    apps_[identity] = std::move(pids);
}

int FakeRunningApps::queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

std::optional<std::vector<WindowInfo>> FakeWindowList::onScreenWindows() const {
    std::lock_guard lock(mutex_);
    ++queries_;
    // None and an empty list are different answers here; the list starts out empty, not none.
    return windows_;
}

void FakeWindowList::set(std::optional<std::vector<WindowInfo>> windows) {
    std::lock_guard lock(mutex_);
    windows_ = std::move(windows);
}

int FakeWindowList::queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

std::optional<int> FakeConsent::determinePermission(const std::string& identity, bool askUser) {
    std::lock_guard lock(mutex_);
    calls_.emplace_back(identity, askUser);
    return result_;
}

void FakeConsent::setResult(std::optional<int> r) {
    std::lock_guard lock(mutex_);
    result_ = r;
}

std::vector<std::pair<std::string, bool>> FakeConsent::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

LaunchResult CountingLauncher::launch(const LaunchRequest& request) {
    {
        // The lock covers only the record. The inner launch runs outside it, so a slow launch does
        // not block launches() or another launch, and a launch that fails is counted too.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    return inner_.launch(request);
}

int CountingLauncher::launches() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(requests_.size());
}

std::vector<LaunchRequest> CountingLauncher::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "caplumina-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and path_ can
    // only be copied from it afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports a failed removal through ec instead of throwing a filesystem
    // error out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content,
                           bool executable) const {
    const std::string file = path_ + "/" + name;
    {
        // The inner scope closes the stream before the path is returned. The content is then
        // flushed, and Linux will not refuse to execute the file because it is still open for
        // writing.
        std::ofstream out(file, std::ios::binary);
        out << content;
    }
    if (executable)
        std::filesystem::permissions(file, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
    return file;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so even a limit of zero tests it once. It runs
    // on the calling thread, and one that blocks can outlast the limit.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int openDescriptorCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/dev/fd"))
        ++n;
    return n - 1; // the iterator's own descriptor
}

namespace {
/// States of this process's children ('Z' for a zombie), from /proc/<pid>/stat
/// of every process, or from the kernel's process table.
std::vector<char> childStates() {
    std::vector<char> states;
#if CAPLUMINA_TEST_MACH
    int mib[4] = {CTL_KERN, KERN_PROC, KERN_PROC_ALL, 0};
    std::size_t size = 0;
    if (sysctl(mib, 4, nullptr, &size, nullptr, 0) != 0)
        return states;
    // The first call only asked for the size. The table may grow before the second, hence room for
    // 16 more entries.
    std::vector<kinfo_proc> procs(size / sizeof(kinfo_proc) + 16);
    size = procs.size() * sizeof(kinfo_proc);
    if (sysctl(mib, 4, procs.data(), &size, nullptr, 0) != 0)
        return states;
    // The second call set size to the bytes it really wrote; the unused tail is cut off here.
    procs.resize(size / sizeof(kinfo_proc));
    for (const auto& p : procs)
        if (p.kp_eproc.e_ppid == ::getpid())
            states.push_back(p.kp_proc.p_stat == SZOMB ? 'Z' : 'R');
    return states;
#endif
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // The command name in parentheses may itself hold spaces or ')', so the last ')' ends it.
        // From "42 (a) b) S 7", skipping two characters leaves "S 7": state S, parent 7.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        std::string ppid;
        rest >> state >> ppid;
        if (ppid == self)
            states.push_back(state);
    }
    return states;
}
} // namespace

int zombieChildCount() {
    int n = 0;
    for (char s : childStates())
        n += s == 'Z';
    return n;
}

int childCount() {
    return static_cast<int>(childStates().size());
}

std::vector<std::string> threadNames() {
    std::vector<std::string> names;
#if CAPLUMINA_TEST_MACH
    thread_act_array_t threads = nullptr;
    mach_msg_type_number_t count = 0;
    if (task_threads(mach_task_self(), &threads, &count) != KERN_SUCCESS)
        return names;
    for (mach_msg_type_number_t i = 0; i < count; ++i) {
        thread_extended_info_data_t info{};
        mach_msg_type_number_t n = THREAD_EXTENDED_INFO_COUNT;
        if (thread_info(threads[i], THREAD_EXTENDED_INFO, reinterpret_cast<thread_info_t>(&info),
                        &n) == KERN_SUCCESS)
            names.emplace_back(info.pth_name);
        // task_threads hands over a port right per thread and an array allocated in this task.
        // Both must be released, even when thread_info fails, or repeated calls would pile them
        // up.
        mach_port_deallocate(mach_task_self(), threads[i]);
    }
    vm_deallocate(mach_task_self(), reinterpret_cast<vm_address_t>(threads),
                  count * sizeof(thread_act_t));
    return names;
#endif
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        // A thread that ended after the listing has no readable name and is skipped. Linux cuts
        // names to 15 characters, so longer ones appear shortened.
        if (std::getline(comm, name))
            names.push_back(name);
    }
    return names;
}

} // namespace caplumina::test
