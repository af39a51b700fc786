// memcpy as the baseline, every supported kernel set on its own, and the
// codecs as the library runs them (dispatcher's choice, allocation included).
#include <cstdint>
#include <cstring>
#include <string>

#include "base32/base32.h"
#include "base64/base64.h"
#include "benchmarks.h"
#include "common/kernel_sets.h"
#include "kernel_runs.h"
#include "workload.h"

namespace tessora_bench {

// The input and the expected output are named by pointers to Workload members, so one Case serves
// every size: the benchmark applies them to the Workload of its own size when it runs.
const Case kBase64Encode{"Base64Encode", Conversion::kBase64Encode, &Workload::Bytes,
                         &Workload::Base64EncodeExpected};
const Case kBase64Decode{"Base64Decode", Conversion::kBase64Decode, &Workload::Base64Text,
                         &Workload::Base64DecodeExpected};
// Shares its conversion with kBase64Decode and differs only in the text fed in and the result
// expected, so both run the same template instantiation.
const Case kBase64LineDecode{"Base64DecodeLF", Conversion::kBase64Decode, &Workload::Base64LineText,
                             &Workload::Base64LineDecodeExpected};
const Case kBase32Encode{"Base32Encode", Conversion::kBase32Encode, &Workload::Bytes,
                         &Workload::Base32EncodeExpected};
const Case kBase32Decode{"Base32Decode", Conversion::kBase32Decode, &Workload::Base32Text,
                         &Workload::Base32DecodeExpected};

namespace {

// Counts input bytes, not output: 1000 iterations over 4096 bytes report 4,096,000. It has to
// follow the timed loop, because the iteration count is not complete before that.
void SetThroughput(benchmark::State& state, std::size_t inputBytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(inputBytes));
}

void MemcpyBenchmark(benchmark::State& state, std::size_t size) {
    const Buffer& in = WorkloadOf(size).Bytes();
    Buffer out(size);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), size);
        // Lets the buffer's address escape; together with the clobber below, this keeps the
        // compiler from dropping copies whose result nobody reads.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetThroughput(state, size);
}

// The conversion is a template argument so that RunKernel picks its branch at compile time and the
// timed loop holds no selection. It must equal benchmarkCase->conversion, which RegisterKernel
// sees to.
template <Conversion kConversion>
void KernelBenchmark(benchmark::State& state, tessora::KernelSet set, const Case* benchmarkCase, std::size_t size) {
    Workload& workload = WorkloadOf(size);
    const Buffer& in = (workload.*benchmarkCase->input)();
    const Buffer& expected = (workload.*benchmarkCase->expected)();
    // Sized from the input's own length rather than from `size`, since a decoder's input is the
    // encoded text. The check and all timed runs overwrite this one buffer, so no allocation is
    // timed.
    Buffer out(OutputCapacity<kConversion>(in.size()));
    const KernelContext context(set);

    // A fast kernel with wrong output would be a meaningless number.
    const KernelRun check = RunKernel<kConversion>(context, in.data(), in.size(), out.data());
    if (!expected.SameContent(out.data(), check.written)) {
        state.SkipWithError("output differs from the reference loop's");
        return;
    }
    for (auto _ : state) {
        KernelRun run = RunKernel<kConversion>(context, in.data(), in.size(), out.data());
        benchmark::DoNotOptimize(run);
        benchmark::ClobberMemory();
    }
    SetThroughput(state, in.size());
    state.SetLabel(tessora::KernelSetName(set));
    // How much of the input the bulk kernel took; the reference loop did the rest.
    state.counters["kernel_share"] = static_cast<double>(check.consumed) / static_cast<double>(in.size());
}

void RegisterKernel(const std::string& name, tessora::KernelSet set, const Case& benchmarkCase, std::size_t size) {
    // Turns the run-time conversion into a template instantiation. The last arm takes whatever the
    // others do not name, so a new Conversion value needs an arm of its own or it would run as
    // Base32 decoding.
    void (*const run)(benchmark::State&, tessora::KernelSet, const Case*, std::size_t) =
        benchmarkCase.conversion == Conversion::kBase64Encode   ? KernelBenchmark<Conversion::kBase64Encode>
        : benchmarkCase.conversion == Conversion::kBase64Decode ? KernelBenchmark<Conversion::kBase64Decode>
        : benchmarkCase.conversion == Conversion::kBase32Encode ? KernelBenchmark<Conversion::kBase32Encode>
                                                                : KernelBenchmark<Conversion::kBase32Decode>;
    // The benchmark runs after registration and gets the Case by address, so the Case must outlive
    // this call, as the namespace-scope constants do. The first size goes to Register, the last to
    // the benchmark function.
    Register(name, size, run, set, &benchmarkCase, size);
}

template <Conversion kConversion>
tessora::Text Convert(const tessora::ByteSequence& in) {
    if constexpr (kConversion == Conversion::kBase64Encode) {
        return tessora::Base64Encode(in);
    } else if constexpr (kConversion == Conversion::kBase64Decode) {
        return tessora::Base64Decode(in);
    } else if constexpr (kConversion == Conversion::kBase32Encode) {
        // The same flag that RunKernel hands to the Base32 reference loop, so both outputs can be
        // held against one expected text.
        return tessora::Base32Encode(in, false);
    } else {
        return tessora::Base32Decode(in);
    }
}

// Unlike KernelBenchmark, this times the library's own conversion: `out` is created and destroyed
// in each iteration, so handling the result is part of the figure, while filling `in` is not.
template <Conversion kConversion>
void CodecBenchmark(benchmark::State& state, const Case* benchmarkCase, std::size_t size) {
    Workload& workload = WorkloadOf(size);
    const Buffer& source = (workload.*benchmarkCase->input)();
    const Buffer& expected = (workload.*benchmarkCase->expected)();
    tessora::ByteSequence in = tessora::ByteSequence::WithLength(source.size());
    // Must come before the memcpy, which needs the storage to be there.
    if (!in.IsValid()) {
        state.SkipWithError("out of memory");
        return;
    }
    std::memcpy(in.data(), source.data(), source.size());

    const tessora::Text check = Convert<kConversion>(in);
    // Validity is tested first, so the content of a failed conversion is never compared.
    if (!check.IsValid() ||
        !expected.SameContent(reinterpret_cast<const unsigned char*>(check.Terminated()), check.size())) {
        state.SkipWithError("output differs from the reference loop's");
        return;
    }
    for (auto _ : state) {
        tessora::Text out = Convert<kConversion>(in);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetThroughput(state, source.size());
    // The benchmark's name does not tell which kernels ran, so the label gives the dispatcher's
    // choice.
    state.SetLabel(tessora::KernelSetName(tessora::ActiveKernelSet()));
}

void RegisterCodec(const Case& benchmarkCase, std::size_t size) {
    void (*const run)(benchmark::State&, const Case*, std::size_t) =
        benchmarkCase.conversion == Conversion::kBase64Encode   ? CodecBenchmark<Conversion::kBase64Encode>
        : benchmarkCase.conversion == Conversion::kBase64Decode ? CodecBenchmark<Conversion::kBase64Decode>
        : benchmarkCase.conversion == Conversion::kBase32Encode ? CodecBenchmark<Conversion::kBase32Encode>
                                                                : CodecBenchmark<Conversion::kBase32Decode>;
    Register(std::string("Codec/") + benchmarkCase.name, size, run, &benchmarkCase, size);
}

const Case* const kAllCases[] = {&kBase64Encode, &kBase64Decode, &kBase64LineDecode, &kBase32Encode,
                                 &kBase32Decode};

}  // namespace

void RegisterMemcpyBenchmark(std::size_t size) {
    Register("memcpy", size, MemcpyBenchmark, size);
}

void RegisterKernelBenchmarks(std::size_t size) {
    for (std::size_t i = 0; i < tessora::kKernelSetCount; ++i) {
        const tessora::KernelSet set = tessora::KernelSetAt(i);
        // Kernels of an unsupported set must not even be registered, since the check run alone
        // would execute them.
        if (!tessora::IsSupported(set)) continue;
        for (const Case* benchmarkCase : kAllCases) {
            RegisterKernel(std::string("Kernel/") + tessora::KernelSetName(set) + "/" + benchmarkCase->name, set,
                           *benchmarkCase, size);
        }
    }
}

// Measures the dispatcher's set under a name the caller picks, through KernelBenchmark and thus
// without the allocation that the codec benchmarks include. The set is read here, at registration.
void RegisterActiveKernelBenchmark(const std::string& name, const Case& benchmarkCase, std::size_t size) {
    RegisterKernel(name, tessora::ActiveKernelSet(), benchmarkCase, size);
}

void RegisterCodecBenchmarks(std::size_t size) {
    for (const Case* benchmarkCase : kAllCases) RegisterCodec(*benchmarkCase, size);
}

}  // namespace tessora_bench
