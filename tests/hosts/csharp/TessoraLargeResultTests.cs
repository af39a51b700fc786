// Encoded results of 2^30 characters and more through hosts/Tessora.cs, run
// alone by tests/hosts/csharp/csharp.cmake (they need about 6 GB at once).
//
//     mono TessoraLargeResultTests.exe
//
// Such a result either comes back whole or fails as OutOfMemoryException;
// the module must never take the runtime down with it (Marshal.PtrToStringAnsi
// over 2^30 characters kills mono with SIGSEGV, which ends this program with
// a signal, and ctest reports that as a failure). Without enough free memory
// the program says "skipped:" and why. Compiled together with
// TessoraHostTests.cs for its bit model of Base32.
using System;
using System.Diagnostics;
using System.IO;
using System.Text.RegularExpressions;

static class TessoraLargeResultTests
{
    // Input sizes whose texts are just over 2^30 characters, 4 * (2^28 + 1)
    // for Base64 and 8 * (2^27 + 1) for Base32, each ending in padding.
    private const int Base64InputLength = 3 * ((1 << 28) + 1) - 1;
    private const int Base32InputLength = 5 * ((1 << 27) + 1) - 2;

    // What one encoding holds at its peak: the input, the module's
    // zero-terminated copy of it, the library's text, the module's byte copy
    // of the text and the UTF-16 string; rounded up for the runtime's own.
    private static long PeakBytes(long inputLength, long textLength)
    {
        return 2 * inputLength + 4 * textLength + (1L << 30);
    }

    private static long ProcStatusKiB(string file, string field)
    {
        Match match = Regex.Match(File.ReadAllText(file), "^" + field + @":\s+(\d+) kB", RegexOptions.Multiline);
        return match.Success ? long.Parse(match.Groups[1].Value) : -1;
    }

    // Bytes from 1 to 255, in no short period, so that a piece of the text
    // copied to the wrong place shows. None is zero: the text is all the
    // library's, and PeakBytes counts no list of zero groups.
    private static byte[] NonZeroBytes(int length)
    {
        byte[] data = new byte[length];
        uint state = 2463534242;
        for (int i = 0; i < length; ++i)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            data[i] = (byte)(1 + state % 255);
        }
        return data;
    }

    private static byte[] Slice(byte[] data, long start, long length)
    {
        byte[] slice = new byte[length];
        Array.Copy(data, start, slice, 0, length);
        return slice;
    }

    private sealed class LargeCase
    {
        public string Name;
        public int InputLength;
        public int GroupBytes;
        public int GroupChars;
        public Func<byte[], string> Encode;
        public Func<byte[], string> Expected;
    }

    private static readonly LargeCase[] Cases =
    {
        new LargeCase
        {
            Name = "Base64", InputLength = Base64InputLength, GroupBytes = 3, GroupChars = 4,
            Encode = Tessora.Base64Encode, Expected = Convert.ToBase64String
        },
        new LargeCase
        {
            Name = "Base32", InputLength = Base32InputLength, GroupBytes = 5, GroupChars = 8,
            Encode = Tessora.Base32Encode,
            Expected = delegate(byte[] data) { return BitModel.Encode(data, BitModel.Base32Alphabet, 5, 8); }
        },
    };

    // The text's pieces at its start, its end and a few places between (the
    // 2^29th and the 2^30th character among them), each against the piece
    // of input it encodes, encoded here by Convert or the bit model.
    private static void CheckPieces(LargeCase c, byte[] data, string text)
    {
        long groups = (data.LongLength + c.GroupBytes - 1) / c.GroupBytes;
        Check.True(text.Length == groups * c.GroupChars,
                   c.Name + "Encode of " + data.Length + " bytes: " + text.Length + " characters, expected " +
                   groups * c.GroupChars);
        const long pieceGroups = 600;
        long[] starts =
        {
            0, groups / 3, (1L << 29) / c.GroupChars - pieceGroups / 2, groups / 2,
            (1L << 30) / c.GroupChars - pieceGroups / 2, groups - pieceGroups
        };
        foreach (long startGroup in starts)
        {
            long startByte = startGroup * c.GroupBytes;
            long byteCount = Math.Min(pieceGroups * c.GroupBytes, data.LongLength - startByte);
            string expected = c.Expected(Slice(data, startByte, byteCount));
            int offset = (int)(startGroup * c.GroupChars);
            int at = FirstDifference(expected, text, offset);
            Check.True(at < 0, at < 0 ? "" : c.Name + "Encode, character " + (offset + at) + " of " + text.Length +
                                        " is U+" + ((int)text[offset + at]).ToString("X4") + ", expected '" +
                                        expected[at] + "'");
        }
    }

    private static int FirstDifference(string expected, string text, int offset)
    {
        for (int i = 0; i < expected.Length; ++i)
        {
            if (text[offset + i] != expected[i])
            {
                return i;
            }
        }
        return -1;
    }

    // Returns what happened, for the log; throws CheckFailed on a fault.
    private static string EncodeLarge(LargeCase c)
    {
        byte[] data = NonZeroBytes(c.InputLength);
        long textLength = (data.LongLength + c.GroupBytes - 1) / c.GroupBytes * c.GroupChars;
        Stopwatch watch = Stopwatch.StartNew();
        string text;
        try
        {
            text = c.Encode(data);
        }
        catch (OutOfMemoryException e)
        {
            // Fair only where the runtime cannot hold such a string at all:
            // with the memory this program checked for, it could otherwise.
            data = null;
            GC.Collect();
            string probe = null;
            try
            {
                probe = new string('=', (int)textLength);
            }
            catch (OutOfMemoryException)
            {
                return "raised OutOfMemoryException (\"" + e.Message + "\"); this runtime holds no string of " +
                       textLength + " characters either";
            }
            throw new CheckFailed(c.Name + "Encode raised OutOfMemoryException (" + e.Message + "), yet this " +
                                  "runtime holds a string of " + probe.Length + " characters");
        }
        TimeSpan took = watch.Elapsed;
        CheckPieces(c, data, text);
        return "returned " + text.Length + " characters in " + took.TotalSeconds.ToString("F1") + " s";
    }

    private static int Main()
    {
        long available = ProcStatusKiB("/proc/meminfo", "MemAvailable") * 1024;
        long needed = 0;
        foreach (LargeCase c in Cases)
        {
            long textLength = ((long)c.InputLength + c.GroupBytes - 1) / c.GroupBytes * c.GroupChars;
            needed = Math.Max(needed, PeakBytes(c.InputLength, textLength));
        }
        if (available < needed)
        {
            Console.WriteLine("skipped: " + (needed >> 20) + " MiB of free memory needed, " +
                              (available >> 20) + " MiB available (MemAvailable in /proc/meminfo)");
            return 0;
        }
        int failed = 0;
        foreach (LargeCase c in Cases)
        {
            string what = c.Name + "Encode of " + c.InputLength + " bytes";
            try
            {
                Console.WriteLine("PASS " + what + ": " + EncodeLarge(c));
            }
            catch (CheckFailed e)
            {
                ++failed;
                Console.WriteLine("FAIL " + what + ": " + e.Message);
            }
            GC.Collect();
        }
        Console.WriteLine("peak resident memory " + (ProcStatusKiB("/proc/self/status", "VmHWM") >> 10) + " MiB");
        Console.WriteLine(Cases.Length + " tests, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
