// Tests of hosts/Tessora.cs, compiled together with it by mcs and run with
// mono against libtessora.so (tests/hosts/csharp/csharp.cmake).
//
//     mono TessoraHostTests.exe <folder of libtessora.so>
//         every test below; the library must be found (LD_LIBRARY_PATH)
//     mono TessoraHostTests.exe --expect-not-found <folder without the library>
//         run without the library on the loader's path: Tessora.Load must
//         throw DllNotFoundException saying how to make it found
//
// The random data comes from one seed, printed first; TESSORA_TEST_SEED=<n>
// repeats a run. Exit status 0 when every test passes.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;

sealed class CheckFailed : Exception
{
    public CheckFailed(string message) : base(message)
    {
    }
}

static class Check
{
    private static int count;

    public static int Count
    {
        get { return Thread.VolatileRead(ref count); }
    }

    public static void True(bool condition, string what)
    {
        Interlocked.Increment(ref count);
        if (!condition)
        {
            throw new CheckFailed(what);
        }
    }

    public static void Text(string expected, string actual, string what)
    {
        Interlocked.Increment(ref count);
        if (expected != actual)
        {
            throw new CheckFailed(what + ": expected " + Quote(expected) + ", got " + Quote(actual));
        }
    }

    public static void Bytes(byte[] expected, byte[] actual, string what)
    {
        Interlocked.Increment(ref count);
        if (actual == null)
        {
            throw new CheckFailed(what + ": got null");
        }
        int common = Math.Min(expected.Length, actual.Length);
        for (int i = 0; i < common; ++i)
        {
            if (expected[i] != actual[i])
            {
                throw new CheckFailed(what + ": byte " + i + " is " + actual[i].ToString("x2") + ", expected " +
                                      expected[i].ToString("x2") + " (expected " + Hex(expected, 48) + ", got " +
                                      Hex(actual, 48) + ")");
            }
        }
        if (expected.Length != actual.Length)
        {
            throw new CheckFailed(what + ": " + actual.Length + " bytes, expected " + expected.Length +
                                  " (expected " + Hex(expected, 48) + ", got " + Hex(actual, 48) + ")");
        }
    }

    // Runs action, which must throw exactly TException; returns what it threw.
    public static TException Throws<TException>(Action action, string what) where TException : Exception
    {
        Interlocked.Increment(ref count);
        try
        {
            action();
        }
        catch (Exception e)
        {
            if (e.GetType() != typeof(TException))
            {
                throw new CheckFailed(what + ": threw " + e.GetType().Name + " (" + e.Message + "), expected " +
                                      typeof(TException).Name);
            }
            return (TException)e;
        }
        throw new CheckFailed(what + ": threw nothing, expected " + typeof(TException).Name);
    }

    public static string Hex(byte[] bytes, int limit)
    {
        StringBuilder hex = new StringBuilder();
        for (int i = 0; i < bytes.Length && i < limit; ++i)
        {
            hex.Append(bytes[i].ToString("x2"));
        }
        if (bytes.Length > limit)
        {
            hex.Append("...");
        }
        return hex.Length == 0 ? "(none)" : hex.ToString();
    }

    public static byte[] FromHex(string hex)
    {
        byte[] bytes = new byte[hex.Length / 2];
        for (int i = 0; i < bytes.Length; ++i)
        {
            bytes[i] = Convert.ToByte(hex.Substring(2 * i, 2), 16);
        }
        return bytes;
    }

    public static string Quote(string s)
    {
        if (s == null)
        {
            return "null";
        }
        StringBuilder quoted = new StringBuilder("\"");
        for (int i = 0; i < s.Length && i < 80; ++i)
        {
            char c = s[i];
            if (c < 0x20 || c >= 0x7F)
            {
                quoted.Append("\\u").Append(((int)c).ToString("x4"));
            }
            else
            {
                quoted.Append(c);
            }
        }
        quoted.Append(s.Length > 80 ? "...\"" : "\"");
        return quoted.ToString();
    }
}

// The codecs as strings of bits, written here from RFC 4648 and the
// library's documented leniency, independent of the library's code.
static class BitModel
{
    public const string Base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    public const string Base32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

    // The bytes' bits, most significant first, zero bits added up to a whole
    // symbol, each symbol the alphabet's character for its bits, "=" up to a
    // whole group.
    public static string Encode(byte[] data, string alphabet, int symbolBits, int groupSize)
    {
        bool[] bits = new bool[(data.Length * 8 + symbolBits - 1) / symbolBits * symbolBits];
        for (int i = 0; i < data.Length * 8; ++i)
        {
            bits[i] = ((data[i / 8] >> (7 - i % 8)) & 1) != 0;
        }
        StringBuilder text = new StringBuilder();
        for (int start = 0; start < bits.Length; start += symbolBits)
        {
            int value = 0;
            for (int b = 0; b < symbolBits; ++b)
            {
                value = value * 2 + (bits[start + b] ? 1 : 0);
            }
            text.Append(alphabet[value]);
        }
        while (text.Length % groupSize != 0)
        {
            text.Append('=');
        }
        return text.ToString();
    }

    // Each character gives symbolBits bits: its place in the alphabet, zero
    // for "=" and for any character outside the alphabet. Every whole 8 bits
    // make a byte, which is left out when the character that supplied its
    // last bit is "="; bits short of a byte at the end are dropped.
    public static byte[] Decode(string text, string alphabet, int symbolBits)
    {
        int bitCount = text.Length * symbolBits;
        bool[] bits = new bool[bitCount];
        int[] suppliedBy = new int[bitCount];
        for (int k = 0; k < text.Length; ++k)
        {
            int value = Math.Max(alphabet.IndexOf(text[k]), 0);
            for (int b = 0; b < symbolBits; ++b)
            {
                bits[k * symbolBits + b] = ((value >> (symbolBits - 1 - b)) & 1) != 0;
                suppliedBy[k * symbolBits + b] = k;
            }
        }
        List<byte> bytes = new List<byte>();
        for (int start = 0; start + 8 <= bitCount; start += 8)
        {
            if (text[suppliedBy[start + 7]] == '=')
            {
                continue;
            }
            int value = 0;
            for (int b = 0; b < 8; ++b)
            {
                value = value * 2 + (bits[start + b] ? 1 : 0);
            }
            bytes.Add((byte)value);
        }
        return bytes.ToArray();
    }
}

// One codec as the tests see it: the module's four methods, the library's
// decoder called directly, and the test's own expectations.
sealed class Codec
{
    public string Name;
    public Func<byte[], string> Encode;
    public Func<string, string> EncodeText;
    public Func<string, byte[]> Decode;
    public Func<string, string> DecodeToString;
    public Func<byte[], IntPtr> RawDecode;
    public Func<byte[], string> Expected;
    public string Alphabet;
    public int SymbolBits;

    public byte[] Model(string text)
    {
        return BitModel.Decode(text, Alphabet, SymbolBits);
    }
}

static class TessoraHostTests
{
    // The library's decoders, called without the module, to see the bytes
    // that it leaves in its buffer.
    [DllImport("tessora", EntryPoint = "GetBase64Decode", CallingConvention = CallingConvention.Winapi)]
    private static extern IntPtr RawBase64Decode(byte[] text);

    [DllImport("tessora", EntryPoint = "GetBase32Decode", CallingConvention = CallingConvention.Winapi)]
    private static extern IntPtr RawBase32Decode(byte[] text);

    private static string libraryFolder;
    private static int seed;

    private static readonly Codec Base64 = new Codec
    {
        Name = "Base64",
        Encode = Tessora.Base64Encode,
        EncodeText = Tessora.Base64Encode,
        Decode = Tessora.Base64Decode,
        DecodeToString = Tessora.Base64DecodeToString,
        RawDecode = RawBase64Decode,
        Expected = Convert.ToBase64String,
        Alphabet = BitModel.Base64Alphabet,
        SymbolBits = 6
    };

    private static readonly Codec Base32 = new Codec
    {
        Name = "Base32",
        Encode = Tessora.Base32Encode,
        EncodeText = Tessora.Base32Encode,
        Decode = Tessora.Base32Decode,
        DecodeToString = Tessora.Base32DecodeToString,
        RawDecode = RawBase32Decode,
        Expected = ModelBase32,
        Alphabet = BitModel.Base32Alphabet,
        SymbolBits = 5
    };

    private static readonly Codec[] Codecs = { Base64, Base32 };

    private static string ModelBase32(byte[] data)
    {
        return BitModel.Encode(data, BitModel.Base32Alphabet, 5, 8);
    }

    private static byte[] Ascii(string s)
    {
        return Encoding.ASCII.GetBytes(s);
    }

    private static byte[] Terminated(string ascii)
    {
        return Ascii(ascii + "\0");
    }

    // About a third of the bytes are zero.
    private static byte[] RandomBytes(Random random, int length)
    {
        byte[] bytes = new byte[length];
        for (int i = 0; i < length; ++i)
        {
            bytes[i] = random.Next(3) == 0 ? (byte)0 : (byte)random.Next(256);
        }
        return bytes;
    }

    private static byte[] WithoutZeros(byte[] bytes)
    {
        byte[] copy = (byte[])bytes.Clone();
        for (int i = 0; i < copy.Length; ++i)
        {
            if (copy[i] == 0)
            {
                copy[i] = (byte)(1 + i % 255);
            }
        }
        return copy;
    }

    private static IEnumerable<int> RandomDataLengths()
    {
        for (int length = 0; length <= 300; ++length)
        {
            yield return length;
        }
        yield return (1 << 20) + 1;
    }

    // --- Random binary data ------------------------------------------------

    // Decoders against text from Convert.ToBase64String and from the bit
    // model: every byte back, the zero bytes included, with and without
    // padding. Encoders on the same data, and on it with its zero bytes
    // replaced, which the library gets as it is.
    private static void RandomData()
    {
        Random random = new Random(seed);
        foreach (int length in RandomDataLengths())
        {
            byte[] data = RandomBytes(random, length);
            byte[] nonZero = WithoutZeros(data);
            foreach (Codec codec in Codecs)
            {
                string what = codec.Name + " of " + length + " random bytes";
                string text = codec.Expected(data);
                if (codec == Base64)
                {
                    Check.Text(BitModel.Encode(data, BitModel.Base64Alphabet, 6, 4), text,
                               "the bit model against Convert, " + what);
                }
                Check.Bytes(data, codec.Decode(text), codec.Name + "Decode, " + what);
                Check.Bytes(data, codec.Decode(text.TrimEnd('=')), codec.Name + "Decode unpadded, " + what);
                Check.Text(text, codec.Encode(data), codec.Name + "Encode, " + what);
                Check.Text(codec.Expected(nonZero), codec.Encode(nonZero), codec.Name + "Encode without zeros, " + what);
            }
            Check.Bytes(nonZero, Convert.FromBase64String(Tessora.Base64Encode(nonZero)),
                        "Convert.FromBase64String of Base64Encode, " + length + " random bytes");
        }
    }

    // --- RFC 4648, section 10 ------------------------------------------------

    private static readonly string[][] RfcVectors =
    {
        new[] { "", "", "" },
        new[] { "f", "Zg==", "MY======" },
        new[] { "fo", "Zm8=", "MZXQ====" },
        new[] { "foo", "Zm9v", "MZXW6===" },
        new[] { "foob", "Zm9vYg==", "MZXW6YQ=" },
        new[] { "fooba", "Zm9vYmE=", "MZXW6YTB" },
        new[] { "foobar", "Zm9vYmFy", "MZXW6YTBOI======" },
    };

    private static void RfcVectorsBothWays()
    {
        foreach (string[] row in RfcVectors)
        {
            for (int c = 0; c < Codecs.Length; ++c)
            {
                Codec codec = Codecs[c];
                string plain = row[0];
                string encoded = row[1 + c];
                string what = codec.Name + " " + Check.Quote(plain);
                Check.Text(encoded, codec.Encode(Ascii(plain)), codec.Name + "Encode(byte[]) " + what);
                Check.Text(encoded, codec.EncodeText(plain), codec.Name + "Encode(string) " + what);
                Check.Bytes(Ascii(plain), codec.Decode(encoded), codec.Name + "Decode " + what);
                Check.Text(plain, codec.DecodeToString(encoded), codec.Name + "DecodeToString " + what);
                Check.Bytes(Ascii(plain), codec.Model(encoded), "the bit model, " + what);
            }
        }
    }

    // --- UTF-8 text ----------------------------------------------------------

    // Known encodings of UTF-8 text: text, its Base64, its Base32.
    private static readonly string[][] Utf8Vectors =
    {
        new[] { "h\u00e9llo", "aMOpbGxv", "NDB2S3DMN4======" },
        new[] { "\u65e5\u672c", "5pel5pys", "42L2LZU4VQ======" },
        new[] { "\U0001F600", "8J+YgA==", "6CPZRAA=" },
        new[] { "\u20ac", "4oKs", "4KBKY===" },
    };

    private static void Utf8Text()
    {
        foreach (string[] row in Utf8Vectors)
        {
            for (int c = 0; c < Codecs.Length; ++c)
            {
                Codec codec = Codecs[c];
                Check.Text(row[1 + c], codec.EncodeText(row[0]), codec.Name + "Encode " + Check.Quote(row[0]));
                Check.Text(row[0], codec.DecodeToString(row[1 + c]), codec.Name + "DecodeToString " + row[1 + c]);
            }
        }

        // Bytes that are not UTF-8 read as U+FFFD.
        Check.Text("\uFFFD", Tessora.Base64DecodeToString("/w=="), "Base64DecodeToString of the byte ff");
        Check.Text("\uFFFD", Tessora.Base32DecodeToString("74======"), "Base32DecodeToString of the byte ff");

        // Random text from all of Unicode: BMP characters, U+0000 (a zero
        // byte in UTF-8) one time in eight, and surrogate pairs.
        Random random = new Random(seed + 1);
        for (int round = 0; round < 200; ++round)
        {
            StringBuilder text = new StringBuilder();
            int length = random.Next(40);
            for (int i = 0; i < length; ++i)
            {
                int codePoint = random.Next(4) == 0 ? random.Next(0x10000, 0x110000) : random.Next(0x10000);
                if (random.Next(8) == 0)
                {
                    codePoint = 0;
                }
                if (codePoint >= 0xD800 && codePoint < 0xE000)
                {
                    codePoint -= 0x1000;
                }
                text.Append(char.ConvertFromUtf32(codePoint));
            }
            string s = text.ToString();
            byte[] utf8 = Encoding.UTF8.GetBytes(s);
            foreach (Codec codec in Codecs)
            {
                string encoded = codec.EncodeText(s);
                Check.Text(codec.Expected(utf8), encoded, codec.Name + "Encode " + Check.Quote(s));
                Check.Text(s, codec.DecodeToString(encoded), codec.Name + "DecodeToString " + encoded);
            }
        }
    }

    // --- Lenient input -------------------------------------------------------

    // Text and the bytes it decodes to, worked out by hand from the rules.
    private static readonly object[][] LenientRows =
    {
        new object[] { Base64, "Zg", "66" },
        new object[] { Base64, "Zg=", "66" },
        new object[] { Base64, "Zg==", "66" },
        new object[] { Base64, "Zg==Zg==", "6666" },
        new object[] { Base64, "QQBC", "410042" },
        new object[] { Base64, "Zm9v\r\nYmFy", "666f6f00062617" },
        new object[] { Base64, "Z=9v", "0f6f" },
        new object[] { Base64, "-_8", "000f" },
        new object[] { Base64, "=", "" },
        new object[] { Base64, "==", "" },
        new object[] { Base64, "A", "" },
        new object[] { Base64, "AA", "00" },
        new object[] { Base64, "Zm9vY", "666f6f" },
        new object[] { Base64, "Zm9v====", "666f6f" },
        new object[] { Base64, "====Zm9v", "666f6f" },
        new object[] { Base32, "MY", "66" },
        new object[] { Base32, "MY======", "66" },
        new object[] { Base32, "my======", "00" },
        new object[] { Base32, "MZX", "66" },
        new object[] { Base32, "MZXW", "666f" },
        new object[] { Base32, "MZXW6===MY======", "666f6f66" },
        new object[] { Base32, "AAAAAAAA", "0000000000" },
        new object[] { Base32, "M", "" },
        new object[] { Base32, "MZ=W", "6641" },
        new object[] { Base32, "1MY", "03" },
    };

    private static void LenientInput()
    {
        foreach (object[] row in LenientRows)
        {
            Codec codec = (Codec)row[0];
            string text = (string)row[1];
            byte[] expected = Check.FromHex((string)row[2]);
            string what = codec.Name + "Decode " + Check.Quote(text);
            Check.Bytes(expected, codec.Decode(text), what);
            Check.Bytes(expected, codec.Model(text), "the bit model, " + what);
        }
    }

    // --- Zero bytes ----------------------------------------------------------

    // Bytes holding zeros and their encodings by Python's base64.b64encode
    // and base64.b32encode: zeros alone, at either end of a group, in a short
    // last group, UTF-16LE text.
    private static readonly string[][] ZeroVectors =
    {
        new[] { "00", "AA==", "AA======" },
        new[] { "0000", "AAA=", "AAAA====" },
        new[] { "000000", "AAAA", "AAAAA===" },
        new[] { "00000000", "AAAAAA==", "AAAAAAA=" },
        new[] { "0000000000", "AAAAAAA=", "AAAAAAAA" },
        new[] { "000000000000", "AAAAAAAA", "AAAAAAAAAA======" },
        new[] { "0066", "AGY=", "ABTA====" },
        new[] { "6600", "ZgA=", "MYAA====" },
        new[] { "666f00", "Zm8A", "MZXQA===" },
        new[] { "006f6f", "AG9v", "ABXW6===" },
        new[] { "666f6f6200", "Zm9vYgA=", "MZXW6YQA" },
        new[] { "006f6f6261", "AG9vYmE=", "ABXW6YTB" },
        new[] { "ff00ff00ff00", "/wD/AP8A", "74AP6AH7AA======" },
        new[] { "66006f006f00", "ZgBvAG8A", "MYAG6ADPAA======" },
        new[] { "48006900e900", "SABpAOkA", "JAAGSAHJAA======" },
    };

    // Text holding U+0000, whose UTF-8 form holds zero bytes.
    private static readonly string[] TextsWithZeros = { "\0", "a\0b", "\0\u00e9\0", "\0\0\0\0\0\0", "\U0001F600\0" };

    // Bytes from 1 to 255 in no short period, to put zeros into.
    private static byte[] NonZeroBackground(int length)
    {
        byte[] data = new byte[length];
        for (int i = 0; i < length; ++i)
        {
            data[i] = (byte)((i * 89 + 17) % 255 + 1);
        }
        return data;
    }

    private static byte[] WithZerosAt(byte[] background, params int[] places)
    {
        byte[] data = (byte[])background.Clone();
        foreach (int place in places)
        {
            data[place] = 0;
        }
        return data;
    }

    // The encoders against Convert and the bit model; the caller's array
    // must come back as it was.
    private static void EncodesAsExpected(byte[] data, string what)
    {
        foreach (Codec codec in Codecs)
        {
            byte[] before = (byte[])data.Clone();
            Check.Text(codec.Expected(data), codec.Encode(data), codec.Name + "Encode of " + what);
            Check.Bytes(before, data, codec.Name + "Encode left " + what + " as it was");
        }
    }

    // Every length from 0 to 64: all zero, a zero in each single place, at
    // both ends, and up to 20 bytes a zero in each pair of places (two in
    // one group, in neighbouring groups, in a short last group). Then UTF-16
    // text, both byte orders, and text holding U+0000.
    private static void ZeroBytes()
    {
        foreach (string[] row in ZeroVectors)
        {
            byte[] data = Check.FromHex(row[0]);
            Check.Text(row[1], Tessora.Base64Encode(data), "Base64Encode of " + row[0]);
            Check.Text(row[2], Tessora.Base32Encode(data), "Base32Encode of " + row[0]);
        }
        for (int length = 0; length <= 64; ++length)
        {
            byte[] background = NonZeroBackground(length);
            EncodesAsExpected(new byte[length], length + " zero bytes");
            for (int p = 0; p < length; ++p)
            {
                EncodesAsExpected(WithZerosAt(background, p), length + " bytes with a zero at " + p);
                for (int q = p + 1; q < length && length <= 20; ++q)
                {
                    EncodesAsExpected(WithZerosAt(background, p, q), length + " bytes with zeros at " + p + " and " + q);
                }
            }
            if (length >= 2)
            {
                EncodesAsExpected(WithZerosAt(background, 0, length - 1), length + " bytes with a zero at both ends");
            }
        }

        Random random = new Random(seed + 3);
        for (int round = 0; round < 100; ++round)
        {
            StringBuilder text = new StringBuilder();
            int length = random.Next(40);
            for (int i = 0; i < length; ++i)
            {
                text.Append(random.Next(2) == 0 ? (char)random.Next(0x20, 0x7F) : (char)random.Next(0xD800));
            }
            EncodesAsExpected(Encoding.Unicode.GetBytes(text.ToString()), "UTF-16LE " + Check.Quote(text.ToString()));
            EncodesAsExpected(Encoding.BigEndianUnicode.GetBytes(text.ToString()),
                              "UTF-16BE " + Check.Quote(text.ToString()));
        }
        foreach (string text in TextsWithZeros)
        {
            byte[] utf8 = Encoding.UTF8.GetBytes(text);
            foreach (Codec codec in Codecs)
            {
                Check.Text(codec.Expected(utf8), codec.EncodeText(text), codec.Name + "Encode " + Check.Quote(text));
            }
        }
    }

    // Data of 1 MiB and a little over (the last group short): random bytes,
    // a zero in about one group of 85 (Base64), with zeros at both ends;
    // UTF-16LE of ASCII text, a zero in every group; all zeros.
    private static void LargeDataWithZeros()
    {
        Random random = new Random(seed + 4);
        for (int extra = 0; extra < 5; ++extra)
        {
            int length = (1 << 20) + extra;
            byte[] randomBytes = new byte[length];
            random.NextBytes(randomBytes);
            randomBytes[0] = 0;
            randomBytes[length - 1] = 0;
            EncodesAsExpected(randomBytes, length + " random bytes");

            byte[] utf16 = new byte[length];
            for (int i = 0; i + 1 < length; i += 2)
            {
                utf16[i] = (byte)(i % 190 < 95 ? 0x20 + i % 95 : 'a' + i % 26);
            }
            EncodesAsExpected(utf16, length + " bytes of UTF-16LE text");
        }
        EncodesAsExpected(new byte[1 << 20], "1 MiB of zero bytes");
    }

    // --- Rejected arguments --------------------------------------------------

    private sealed class Rejection
    {
        public string What;
        public Action Call;
        public string Parameter;
        public int Position;

        public Rejection(string what, Action call, string parameter, int position)
        {
            What = what;
            Call = call;
            Parameter = parameter;
            Position = position;
        }
    }

    // Zero characters in every position class and non-ASCII text for the
    // decoders, unpaired surrogates for the text encoders.
    private static readonly Rejection[] Rejections =
    {
        new Rejection("Base64Decode Zm\\09v", delegate { Tessora.Base64Decode("Zm\09v"); }, "text", 2),
        new Rejection("Base64DecodeToString \\0Zg==", delegate { Tessora.Base64DecodeToString("\0Zg=="); }, "text", 0),
        new Rejection("Base32Decode MY=\\0", delegate { Tessora.Base32Decode("MY=\0"); }, "text", 3),
        new Rejection("Base32DecodeToString MZXW6YTB\\0", delegate { Tessora.Base32DecodeToString("MZXW6YTB\0"); }, "text", 8),
        new Rejection("Base64Decode Zm9v\u00e9", delegate { Tessora.Base64Decode("Zm9v\u00e9"); }, "text", 4),
        new Rejection("Base64DecodeToString \u0080A", delegate { Tessora.Base64DecodeToString("\u0080A"); }, "text", 0),
        new Rejection("Base32Decode MY\u20ac", delegate { Tessora.Base32Decode("MY\u20ac"); }, "text", 2),
        new Rejection("Base32DecodeToString M\uFFFD", delegate { Tessora.Base32DecodeToString("M\uFFFD"); }, "text", 1),
        new Rejection("Base64Encode(string) a\\uD800b", delegate { Tessora.Base64Encode("a\uD800b"); }, "text", 1),
        new Rejection("Base64Encode(string) \\0\\uD800", delegate { Tessora.Base64Encode("\0\uD800"); }, "text", 1),
        new Rejection("Base64Encode(string) \\uDC00", delegate { Tessora.Base64Encode("\uDC00"); }, "text", 0),
        new Rejection("Base32Encode(string) ab\\uD83D", delegate { Tessora.Base32Encode("ab\uD83D"); }, "text", 2),
        new Rejection("Base32Encode(string) \\uDE00\\uD83D", delegate { Tessora.Base32Encode("\uDE00\uD83D"); }, "text", 0),
    };

    private static void RejectedArguments()
    {
        foreach (Rejection row in Rejections)
        {
            ArgumentException e = Check.Throws<ArgumentException>(row.Call, row.What);
            Check.Text(row.Parameter, e.ParamName, row.What + ": the parameter named");
            Check.True(e.Message.Contains("at position " + row.Position + ",") ||
                       e.Message.Contains("at position " + row.Position + ";"),
                       row.What + ": the message names position " + row.Position + ": " + e.Message);
        }
    }

    private static readonly Rejection[] NullArguments =
    {
        new Rejection("Base64Encode((byte[])null)", delegate { Tessora.Base64Encode((byte[])null); }, "data", -1),
        new Rejection("Base64Encode((string)null)", delegate { Tessora.Base64Encode((string)null); }, "text", -1),
        new Rejection("Base64Decode(null)", delegate { Tessora.Base64Decode(null); }, "text", -1),
        new Rejection("Base64DecodeToString(null)", delegate { Tessora.Base64DecodeToString(null); }, "text", -1),
        new Rejection("Base32Encode((byte[])null)", delegate { Tessora.Base32Encode((byte[])null); }, "data", -1),
        new Rejection("Base32Encode((string)null)", delegate { Tessora.Base32Encode((string)null); }, "text", -1),
        new Rejection("Base32Decode(null)", delegate { Tessora.Base32Decode(null); }, "text", -1),
        new Rejection("Base32DecodeToString(null)", delegate { Tessora.Base32DecodeToString(null); }, "text", -1),
        new Rejection("Load(null)", delegate { Tessora.Load(null); }, "folder", -1),
    };

    private static void NullArgumentsRejected()
    {
        foreach (Rejection row in NullArguments)
        {
            ArgumentNullException e = Check.Throws<ArgumentNullException>(row.Call, row.What);
            Check.Text(row.Parameter, e.ParamName, row.What + ": the parameter named");
        }
    }

    // --- The decoded length --------------------------------------------------

    // Texts of 1 to 16 characters with "=" in each position, in each pair of
    // positions, as a run at the end, in every other position and in all of
    // them. For each, the library's own buffer must hold the model's bytes
    // with its terminating zero right after them, and the module must return
    // exactly those bytes.
    private static IEnumerable<string> PaddedTexts(Random random, string alphabet)
    {
        string characters = alphabet + "=- a";
        for (int length = 1; length <= 16; ++length)
        {
            char[] basis = new char[length];
            for (int i = 0; i < length; ++i)
            {
                basis[i] = characters[random.Next(characters.Length)];
            }
            yield return new string(basis);
            for (int p = 0; p < length; ++p)
            {
                yield return Padded(basis, p);
                for (int q = p + 1; q < length; ++q)
                {
                    yield return Padded(basis, p, q);
                }
                yield return new string(basis, 0, p) + new string('=', length - p);
            }
            for (int parity = 0; parity < 2; ++parity)
            {
                char[] alternate = (char[])basis.Clone();
                for (int i = parity; i < length; i += 2)
                {
                    alternate[i] = '=';
                }
                yield return new string(alternate);
            }
        }
    }

    private static string Padded(char[] basis, params int[] positions)
    {
        char[] text = (char[])basis.Clone();
        foreach (int position in positions)
        {
            text[position] = '=';
        }
        return new string(text);
    }

    private static void DecodedLength()
    {
        Random random = new Random(seed + 2);
        foreach (Codec codec in Codecs)
        {
            int texts = 0;
            foreach (string text in PaddedTexts(random, codec.Alphabet))
            {
                ++texts;
                string what = codec.Name + "Decode " + Check.Quote(text);
                byte[] expected = codec.Model(text);
                IntPtr result = codec.RawDecode(Terminated(text));
                byte[] inBuffer = new byte[expected.Length];
                Marshal.Copy(result, inBuffer, 0, expected.Length);
                Check.Bytes(expected, inBuffer, "the library's buffer after " + what);
                Check.True(Marshal.ReadByte(result, expected.Length) == 0,
                           "the library's buffer after " + what + " has no zero byte after the " +
                           expected.Length + " bytes expected");
                Check.Bytes(expected, codec.Decode(text), what);
            }
            // For each length n: the basis, n single positions, n runs at the
            // end, n(n-1)/2 pairs and the two alternations.
            int expectedTexts = 0;
            for (int n = 1; n <= 16; ++n)
            {
                expectedTexts += 3 + 2 * n + n * (n - 1) / 2;
            }
            Check.True(texts == expectedTexts, codec.Name + ": " + texts + " padded texts, expected " + expectedTexts);
        }
    }

    // --- Threads -------------------------------------------------------------

    // Eight threads released at once, each making 2000 calls that rotate
    // through the four functions, every result checked. A result buffer read
    // while another call rewrites it gives wrong bytes or a crash.
    private static void ConcurrentCalls()
    {
        const int threadCount = 8;
        const int callsPerThread = 2000;
        List<string> failures = new List<string>();
        int[] callsMade = new int[threadCount];
        Barrier start = new Barrier(threadCount);
        Thread[] threads = new Thread[threadCount];
        for (int t = 0; t < threadCount; ++t)
        {
            int index = t;
            threads[t] = new Thread(delegate()
            {
                Random random = new Random(seed + 100 + index);
                start.SignalAndWait();
                try
                {
                    for (int call = 0; call < callsPerThread; ++call)
                    {
                        byte[] data = RandomBytes(random, random.Next(1, 300));
                        switch ((call + index) % 4)
                        {
                            case 0:
                                Check.Text(Convert.ToBase64String(data), Tessora.Base64Encode(data), "Base64Encode");
                                break;
                            case 1:
                                Check.Bytes(data, Tessora.Base64Decode(Convert.ToBase64String(data)), "Base64Decode");
                                break;
                            case 2:
                                Check.Text(ModelBase32(data), Tessora.Base32Encode(data), "Base32Encode");
                                break;
                            default:
                                Check.Bytes(data, Tessora.Base32Decode(ModelBase32(data)), "Base32Decode");
                                break;
                        }
                        ++callsMade[index];
                    }
                }
                catch (Exception e)
                {
                    lock (failures)
                    {
                        failures.Add("thread " + index + ", call " + callsMade[index] + ": " + e.Message);
                    }
                }
            });
            threads[t].Start();
        }
        foreach (Thread thread in threads)
        {
            thread.Join();
        }
        Check.True(failures.Count == 0, failures.Count + " of " + threadCount + " threads failed; " +
                   (failures.Count > 0 ? failures[0] : ""));
        foreach (int made in callsMade)
        {
            Check.True(made == callsPerThread, "a thread made " + made + " calls");
        }
    }

    // --- Load ----------------------------------------------------------------

    private static void LoadFindsTheLibrary()
    {
        Tessora.Load(libraryFolder);
        Tessora.Load(libraryFolder);
        Check.Text("Zm9v", Tessora.Base64Encode("foo"), "Base64Encode after Load");
    }

    // Run with the library off the loader's path: Load must say so, and how
    // to fix it. If the library is found all the same (installed in a system
    // folder), the check cannot be made and is skipped.
    private static int ExpectNotFound()
    {
        try
        {
            Tessora.Load(libraryFolder);
        }
        catch (DllNotFoundException e)
        {
            string[] needed =
            {
                "LD_LIBRARY_PATH=", System.IO.Path.Combine(System.IO.Path.GetFullPath(libraryFolder), "libtessora.so.1"),
                "libtessora-dev"
            };
            foreach (string part in needed)
            {
                if (!e.Message.Contains(part))
                {
                    Console.WriteLine("FAIL Load's message does not name " + part + ": " + e.Message);
                    return 1;
                }
            }
            Console.WriteLine("PASS Load without the library on the loader's path: " + e.Message);
            return 0;
        }
        try
        {
            RawBase64Decode(Terminated("Zg=="));
        }
        catch (DllNotFoundException)
        {
            Console.WriteLine("FAIL Load returned, but the library cannot be found");
            return 1;
        }
        Console.WriteLine("skipped: libtessora.so is found without LD_LIBRARY_PATH (installed in a system folder?)");
        return 0;
    }

    // --- Runner --------------------------------------------------------------

    private static int Main(string[] args)
    {
        bool expectNotFound = args.Length == 2 && args[0] == "--expect-not-found";
        if (args.Length != 1 && !expectNotFound)
        {
            Console.WriteLine("usage: TessoraHostTests.exe [--expect-not-found] <folder of libtessora.so>");
            return 2;
        }
        libraryFolder = args[args.Length - 1];
        if (expectNotFound)
        {
            return ExpectNotFound();
        }

        string fixedSeed = Environment.GetEnvironmentVariable("TESSORA_TEST_SEED");
        seed = string.IsNullOrEmpty(fixedSeed) ? Environment.TickCount & 0x7FFFFFFF : int.Parse(fixedSeed);
        Console.WriteLine("seed " + seed + " (TESSORA_TEST_SEED=" + seed + " repeats this run)");

        KeyValuePair<string, Action>[] tests =
        {
            new KeyValuePair<string, Action>("Load finds the library", LoadFindsTheLibrary),
            new KeyValuePair<string, Action>("random data against Convert and the bit model", RandomData),
            new KeyValuePair<string, Action>("RFC 4648 vectors", RfcVectorsBothWays),
            new KeyValuePair<string, Action>("UTF-8 text", Utf8Text),
            new KeyValuePair<string, Action>("lenient input", LenientInput),
            new KeyValuePair<string, Action>("zero bytes in every place of a group", ZeroBytes),
            new KeyValuePair<string, Action>("zero bytes at 1 MiB", LargeDataWithZeros),
            new KeyValuePair<string, Action>("zero, non-ASCII and unpaired surrogate arguments", RejectedArguments),
            new KeyValuePair<string, Action>("null arguments", NullArgumentsRejected),
            new KeyValuePair<string, Action>("decoded length with \"=\" in every position", DecodedLength),
            new KeyValuePair<string, Action>("8 threads calling all four functions", ConcurrentCalls),
        };
        List<KeyValuePair<string, Action>> all = new List<KeyValuePair<string, Action>>(tests);
        all.AddRange(TessoraTextFormTests.All(seed));
        tests = all.ToArray();
        int failed = 0;
        foreach (KeyValuePair<string, Action> test in tests)
        {
            int before = Check.Count;
            try
            {
                test.Value();
                Console.WriteLine("PASS " + test.Key + " (" + (Check.Count - before) + " checks)");
            }
            catch (Exception e)
            {
                ++failed;
                Console.WriteLine("FAIL " + test.Key + ": " + (e is CheckFailed ? e.Message : e.ToString()));
            }
        }
        Console.WriteLine(tests.Length + " tests, " + failed + " failed, " + Check.Count + " checks");
        return failed == 0 ? 0 : 1;
    }
}
