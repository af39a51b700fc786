// The first call of a fresh process, which no loop of calls shows: each run
// starts this program anew as a child that makes its input, loads one build
// of the library, and times its first call of one function and then a second
// one. Builds are named on the command line, so that the library with the
// huge-page advice and one without it are measured in the same run:
//
//   tessora_first_call_bench --tessora_library=advised:PATH
//                            --tessora_library=unadvised:PATH [benchmark flags]
//
// The time of a run is the first call's; later_call_ms is the second call's,
// faults the page faults of the first call.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kSizes[] = {32 * kMiB, 128 * kMiB, 512 * kMiB, 1024 * kMiB};
constexpr const char* kFunctions[] = {"GetBase64Encode", "GetBase64Decode"};
constexpr const char* kChildFlag = "--tessora_first_call_child=";

using EntryPoint = const char* (*)(const char*);

struct Library {
    std::string label;
    std::string path;
};

std::string selfPath;

unsigned long long FaultsSoFar() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<unsigned long long>(usage.ru_minflt) + static_cast<unsigned long long>(usage.ru_majflt);
}

// The child: "PATH|FUNCTION|SIZE". Prints "first_ns second_ns faults".
int RunChild(const std::string& job) {
    const std::size_t bar1 = job.find('|'), bar2 = job.rfind('|');
    if (bar1 == std::string::npos || bar2 == bar1) return 2;
    const std::string path = job.substr(0, bar1), function = job.substr(bar1 + 1, bar2 - bar1 - 1);
    const std::size_t size = std::strtoull(job.c_str() + bar2 + 1, nullptr, 10);

    // The host's data exists, written, before the library is called.
    std::vector<char> input(size + 1, '\0');
    const bool decoding = function.find("Decode") != std::string::npos;
    const char* symbols = "QUJDREVGR0g=";  // whole groups of text, or bytes without a zero
    for (std::size_t i = 0; i < size; ++i) {
        input[i] = decoding ? symbols[i % 8] : static_cast<char>(1 + (i * 131) % 255);
    }
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    const auto call = reinterpret_cast<EntryPoint>(dlsym(library, function.c_str()));
    if (call == nullptr) return 4;

    using Clock = std::chrono::steady_clock;
    const unsigned long long faultsBefore = FaultsSoFar();
    const Clock::time_point start = Clock::now();
    const char* first = call(input.data());
    const Clock::time_point firstDone = Clock::now();
    const unsigned long long faults = FaultsSoFar() - faultsBefore;
    if (first == nullptr || first[0] == '\0') return 5;
    const Clock::time_point again = Clock::now();
    const char* second = call(input.data());
    const Clock::time_point secondDone = Clock::now();
    if (second == nullptr || second[0] == '\0') return 5;
    std::printf("%lld %lld %llu\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(firstDone - start).count()),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(secondDone - again).count()),
                faults);
    return 0;
}

// Runs one child and reads its line; false with a message on failure.
bool SpawnChild(const std::string& job, double& firstSeconds, double& secondSeconds, double& faults,
                std::string& problem) {
    int out[2];
    if (pipe(out) != 0) {
        problem = "no pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string flag = std::string(kChildFlag) + job;
    char* argv[] = {const_cast<char*>(selfPath.c_str()), const_cast<char*>(flag.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, selfPath.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char chunk[256];
    ssize_t got = 0;
    while (spawned == 0 && (got = read(out[0], chunk, sizeof chunk)) > 0) line.append(chunk, static_cast<std::size_t>(got));
    close(out[0]);
    if (spawned != 0) {
        problem = "could not start the child";
        return false;
    }
    int status = 0;
    waitpid(child, &status, 0);
    long long first = 0, second = 0;
    unsigned long long faultCount = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(line.c_str(), "%lld %lld %llu", &first, &second, &faultCount) != 3) {
        problem = "the child failed (status " + std::to_string(status) + ")";
        return false;
    }
    firstSeconds = static_cast<double>(first) * 1e-9;
    secondSeconds = static_cast<double>(second) * 1e-9;
    faults = static_cast<double>(faultCount);
    return true;
}

void FirstCallBenchmark(benchmark::State& state, std::string job, std::size_t size) {
    double later = 0, faults = 0;
    for (auto _ : state) {
        double first = 0, second = 0, callFaults = 0;
        std::string problem;
        if (!SpawnChild(job, first, second, callFaults, problem)) {
            state.SkipWithError(problem.c_str());
            return;
        }
        state.SetIterationTime(first);
        later += second;
        faults += callFaults;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["later_call_ms"] = later / runs * 1e3;
    state.counters["faults"] = faults / runs;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

bool TakeLibraries(int& argc, char** argv, std::vector<Library>& libraries) {
    int kept = 1;
    const std::string flag = "--tessora_library=";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(flag, 0) == 0) {
            const std::string value = argument.substr(flag.size());
            const std::size_t colon = value.find(':');
            if (colon == std::string::npos || colon == 0) {
                std::fprintf(stderr, "%s: expected LABEL:PATH\n", argv[i]);
                return false;
            }
            libraries.push_back({value.substr(0, colon), value.substr(colon + 1)});
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], kChildFlag, std::strlen(kChildFlag)) == 0) {
        return RunChild(argv[1] + std::strlen(kChildFlag));
    }
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 2;
    selfPath.assign(self, static_cast<std::size_t>(length));

    std::vector<Library> libraries;
    if (!TakeLibraries(argc, argv, libraries)) return 2;
    if (libraries.empty()) {
        std::fprintf(stderr, "name at least one build: --tessora_library=LABEL:PATH\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    // Sizes outermost, so that the builds of one size run one after another.
    for (const std::size_t size : kSizes) {
        for (const char* function : kFunctions) {
            for (const Library& library : libraries) {
                const std::string name = std::string("FirstCall/") + function + "/" + library.label + "/" +
                                         std::to_string(size);
                benchmark::RegisterBenchmark(name.c_str(), FirstCallBenchmark,
                                             library.path + "|" + function + "|" + std::to_string(size), size)
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
