// What hosts/Tessora.cs's encoders cost at 1 MiB, beside Convert.ToBase64String
// in the same run, for data without zero bytes, random bytes and UTF-16 text.
//
//     mono TessoraHostBenchmark.exe MODULE.dll [BASELINE.dll] [--runs N] [--seconds S]
//
// MODULE.dll is hosts/Tessora.cs compiled as a library (bench/csharp/run.sh
// does it); BASELINE.dll, if given, another version of it, measured in the
// same process, in the same rounds, on the data it takes. Each is loaded by
// reflection, as both hold a class named Tessora. Rows:
//
//   Convert          Convert.ToBase64String (Base64 only: .NET has no Base32)
//   module           the module's Base64Encode / Base32Encode (byte[])
//   baseline         the same methods of BASELINE.dll
//   group writer     the module's own writer of a zero group's characters
//                    (WriteGroup) run over every group into a text, without
//                    the library, then read as ASCII: what the library saves
//
// Shapes, 1 MiB each: bytes 01 to ff (no zero byte, the library's argument
// as it is), random bytes (a zero byte in about 1.2 % of Base64's groups,
// 1.9 % of Base32's), UTF-16LE of ASCII text (a zero in every group), and an
// ASCII string given to the string overloads. Every round measures each
// candidate in turn for about S seconds (0.2 by default); the figure is the
// median of N rounds (7), as MB/s of input (10^6 bytes a second) and as time
// relative to Convert and to the module on data without zeros.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Reflection;
using System.Text;

static class TessoraHostBenchmark
{
    private const int Size = 1 << 20;

    private sealed class Candidate
    {
        public string Name;
        public Func<string> Call;
        public List<double> Seconds = new List<double>();

        public double Median
        {
            get
            {
                List<double> sorted = new List<double>(Seconds);
                sorted.Sort();
                int n = sorted.Count;
                return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
            }
        }
    }

    private sealed class Row
    {
        public string Codec;
        public string Shape;
        public Candidate Candidate;
    }

    private delegate void GroupWriter(byte[] data, int start, int groupBytes, byte[] text, int groupChars,
                                      string alphabet);

    private static Func<byte[], string> Method(Type type, string name)
    {
        MethodInfo method = type.GetMethod(name, BindingFlags.Public | BindingFlags.Static, null,
                                           new[] { typeof(byte[]) }, null);
        return (Func<byte[], string>)Delegate.CreateDelegate(typeof(Func<byte[], string>), method);
    }

    private static Func<string, string> TextMethod(Type type, string name)
    {
        MethodInfo method = type.GetMethod(name, BindingFlags.Public | BindingFlags.Static, null,
                                           new[] { typeof(string) }, null);
        return (Func<string, string>)Delegate.CreateDelegate(typeof(Func<string, string>), method);
    }

    private static Type Module(string path)
    {
        Type type = Assembly.LoadFrom(path).GetType("Tessora", true);
        type.GetMethod("Load").Invoke(null, new object[] { "." });
        return type;
    }

    // Calls per timed batch, so that a batch takes about seconds.
    private static int Calibrate(Func<string> call, double seconds)
    {
        call();
        Stopwatch watch = Stopwatch.StartNew();
        int calls = 0;
        while (watch.Elapsed.TotalSeconds < 0.05)
        {
            call();
            ++calls;
        }
        return Math.Max(1, (int)(calls * seconds / watch.Elapsed.TotalSeconds));
    }

    private static double TimePerCall(Func<string> call, int calls)
    {
        Stopwatch watch = Stopwatch.StartNew();
        for (int i = 0; i < calls; ++i)
        {
            call();
        }
        return watch.Elapsed.TotalSeconds / calls;
    }

    private static byte[] NoZeros()
    {
        byte[] data = new byte[Size];
        for (int i = 0; i < Size; ++i)
        {
            data[i] = (byte)(i % 255 + 1);
        }
        return data;
    }

    private static string AsciiText()
    {
        StringBuilder text = new StringBuilder(Size);
        Random random = new Random(2);
        while (text.Length < Size)
        {
            text.Append((char)random.Next(0x20, 0x7F));
        }
        return text.ToString(0, Size);
    }

    private static string GroupWriterEncode(GroupWriter write, byte[] data, int groupBytes, int groupChars,
                                            string alphabet)
    {
        byte[] text = new byte[(data.Length + groupBytes - 1) / groupBytes * groupChars];
        for (int i = text.Length - 1; i >= 0 && text.Length - i <= groupChars; --i)
        {
            text[i] = (byte)'=';
        }
        for (int start = 0; start < data.Length; start += groupBytes)
        {
            write(data, start, groupBytes, text, groupChars, alphabet);
        }
        return Encoding.ASCII.GetString(text);
    }

    private static int Main(string[] args)
    {
        List<string> modules = new List<string>();
        int runs = 7;
        double seconds = 0.2;
        for (int i = 0; i < args.Length; ++i)
        {
            if (args[i] == "--runs" && i + 1 < args.Length)
            {
                runs = int.Parse(args[++i]);
            }
            else if (args[i] == "--seconds" && i + 1 < args.Length)
            {
                seconds = double.Parse(args[++i], System.Globalization.CultureInfo.InvariantCulture);
            }
            else
            {
                modules.Add(args[i]);
            }
        }
        if (modules.Count < 1 || modules.Count > 2)
        {
            Console.WriteLine("usage: TessoraHostBenchmark.exe MODULE.dll [BASELINE.dll] [--runs N] [--seconds S]");
            return 2;
        }
        Type module = Module(modules[0]);
        Type baseline = modules.Count > 1 ? Module(modules[1]) : null;

        Random random = new Random(1);
        byte[] randomBytes = new byte[Size];
        random.NextBytes(randomBytes);
        string ascii = AsciiText();
        Dictionary<string, byte[]> shapes = new Dictionary<string, byte[]>();
        shapes.Add("no zero byte", NoZeros());
        shapes.Add("random bytes", randomBytes);
        shapes.Add("UTF-16LE text", Encoding.Unicode.GetBytes(ascii.Substring(0, Size / 2)));

        MethodInfo writeGroup = module.GetMethod("WriteGroup", BindingFlags.NonPublic | BindingFlags.Static);
        GroupWriter write = writeGroup == null
            ? null
            : (GroupWriter)Delegate.CreateDelegate(typeof(GroupWriter), writeGroup);

        List<Row> rows = new List<Row>();
        string[][] codecs =
        {
            new[] { "Base64", "Base64Encode", "3", "4", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/" },
            new[] { "Base32", "Base32Encode", "5", "8", "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567" },
        };
        foreach (string[] codec in codecs)
        {
            string codecName = codec[0];
            Func<byte[], string> encode = Method(module, codec[1]);
            Func<byte[], string> old = baseline == null ? null : Method(baseline, codec[1]);
            int groupBytes = int.Parse(codec[2]), groupChars = int.Parse(codec[3]);
            string alphabet = codec[4];
            foreach (KeyValuePair<string, byte[]> shape in shapes)
            {
                byte[] data = shape.Value;
                Action<string, Func<string>> add = delegate(string name, Func<string> call)
                {
                    rows.Add(new Row { Codec = codecName, Shape = shape.Key, Candidate = new Candidate { Name = name, Call = call } });
                };
                if (codecName == "Base64")
                {
                    add("Convert", delegate { return Convert.ToBase64String(data); });
                }
                string expected = codecName == "Base64" ? Convert.ToBase64String(data) : null;
                string result = encode(data);
                if (expected != null && result != expected)
                {
                    Console.WriteLine("FAIL the module's " + codecName + " of " + shape.Key + " is not Convert's");
                    return 1;
                }
                add("module", delegate { return encode(data); });
                if (old != null)
                {
                    try
                    {
                        if (old(data) != result)
                        {
                            Console.WriteLine("FAIL the baseline's " + codecName + " of " + shape.Key + " differs");
                            return 1;
                        }
                        add("baseline", delegate { return old(data); });
                    }
                    catch (ArgumentException)
                    {
                        // That version refuses zero bytes: no row.
                    }
                }
                if (write != null && shape.Key == "no zero byte")
                {
                    if (GroupWriterEncode(write, data, groupBytes, groupChars, alphabet) != result)
                    {
                        Console.WriteLine("FAIL the group writer's " + codecName + " differs from the module's");
                        return 1;
                    }
                    add("group writer", delegate { return GroupWriterEncode(write, data, groupBytes, groupChars, alphabet); });
                }
            }
            Func<string, string> encodeText = TextMethod(module, codec[1]);
            Func<string, string> oldText = baseline == null ? null : TextMethod(baseline, codec[1]);
            rows.Add(new Row { Codec = codecName, Shape = "ASCII string", Candidate = new Candidate
            {
                Name = "module", Call = delegate { return encodeText(ascii); }
            } });
            if (oldText != null)
            {
                rows.Add(new Row { Codec = codecName, Shape = "ASCII string", Candidate = new Candidate
                {
                    Name = "baseline", Call = delegate { return oldText(ascii); }
                } });
            }
            if (codecName == "Base64")
            {
                rows.Add(new Row { Codec = codecName, Shape = "ASCII string", Candidate = new Candidate
                {
                    Name = "Convert", Call = delegate { return Convert.ToBase64String(Encoding.UTF8.GetBytes(ascii)); }
                } });
            }
        }

        Dictionary<Row, int> calls = new Dictionary<Row, int>();
        foreach (Row row in rows)
        {
            calls[row] = Calibrate(row.Candidate.Call, seconds);
        }
        for (int run = 0; run < runs; ++run)
        {
            foreach (Row row in rows)
            {
                row.Candidate.Seconds.Add(TimePerCall(row.Candidate.Call, calls[row]));
            }
        }

        Console.WriteLine("1 MiB inputs, median of " + runs + " rounds; MB/s of input; time relative to Convert " +
                          "and to the module on data without zeros (lower is faster)");
        Console.WriteLine(string.Format("{0,-7} {1,-14} {2,-13} {3,9} {4,11} {5,11}",
                                        "codec", "shape", "candidate", "MB/s", "/ Convert", "/ no zero"));
        foreach (string[] codec in codecs)
        {
            double convert = 0, noZero = 0;
            foreach (Row row in rows)
            {
                if (row.Codec == codec[0] && row.Shape == "no zero byte")
                {
                    if (row.Candidate.Name == "Convert") convert = row.Candidate.Median;
                    if (row.Candidate.Name == "module") noZero = row.Candidate.Median;
                }
            }
            foreach (Row row in rows)
            {
                if (row.Codec != codec[0])
                {
                    continue;
                }
                double median = row.Candidate.Median;
                double rowConvert = convert;
                foreach (Row peer in rows)
                {
                    if (peer.Codec == row.Codec && peer.Shape == row.Shape && peer.Candidate.Name == "Convert")
                    {
                        rowConvert = peer.Candidate.Median;
                    }
                }
                Console.WriteLine(string.Format(System.Globalization.CultureInfo.InvariantCulture,
                                                "{0,-7} {1,-14} {2,-13} {3,9:F0} {4,11} {5,11:F2}",
                                                row.Codec, row.Shape, row.Candidate.Name, Size / median / 1e6,
                                                rowConvert > 0 ? (median / rowConvert).ToString("F2", System.Globalization.CultureInfo.InvariantCulture) : "-",
                                                median / noZero));
            }
        }
        return 0;
    }
}
