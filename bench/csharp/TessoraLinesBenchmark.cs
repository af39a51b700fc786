// What hosts/Tessora.cs's wrapped text costs at 1 MiB, beside Convert in the
// same run: MIME lines (76, CRLF) written, and the same text read back with
// white space skipped.
//
//     mono TessoraLinesBenchmark.exe MODULE.dll [--runs N] [--seconds S]
//
// Rows, on 1 MiB of random bytes (a zero byte in about 1.2 % of the groups):
//
//   encode  Convert   Convert.ToBase64String(data, InsertLineBreaks)
//   encode  module    Tessora.Base64Encode(data, 76, "\r\n")
//   encode  one line  Tessora.Base64Encode(data), what the lines add to
//   decode  Convert   Convert.FromBase64String of the MIME text
//   decode  module    Tessora.Base64Decode(the MIME text, true)
//   decode  one line  Tessora.Base64Decode of the text without line breaks
//
// Each round times each row for about S seconds (0.2); the figure is the
// median of N rounds (7), as MB/s of the 1 MiB of data and as time
// relative to Convert's row (lower is faster).
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.Reflection;

static class TessoraLinesBenchmark
{
    private const int Size = 1 << 20;

    private sealed class Row
    {
        public string Task;
        public string Name;
        public Func<object> Call;
        public int Calls;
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

    private static TDelegate Method<TDelegate>(Type type, string name, params Type[] parameters) where TDelegate : class
    {
        MethodInfo method = type.GetMethod(name, BindingFlags.Public | BindingFlags.Static, null, parameters, null);
        return Delegate.CreateDelegate(typeof(TDelegate), method) as TDelegate;
    }

    private static double TimePerCall(Func<object> call, int calls)
    {
        Stopwatch watch = Stopwatch.StartNew();
        for (int i = 0; i < calls; ++i)
        {
            call();
        }
        return watch.Elapsed.TotalSeconds / calls;
    }

    private static int Calibrate(Func<object> call, double seconds)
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

    private static bool Same(byte[] a, byte[] b)
    {
        if (a.Length != b.Length)
        {
            return false;
        }
        for (int i = 0; i < a.Length; ++i)
        {
            if (a[i] != b[i])
            {
                return false;
            }
        }
        return true;
    }

    private static int Main(string[] args)
    {
        string modulePath = null;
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
                seconds = double.Parse(args[++i], CultureInfo.InvariantCulture);
            }
            else if (modulePath == null)
            {
                modulePath = args[i];
            }
        }
        if (modulePath == null)
        {
            Console.WriteLine("usage: TessoraLinesBenchmark.exe MODULE.dll [--runs N] [--seconds S]");
            return 2;
        }
        Type module = Assembly.LoadFrom(modulePath).GetType("Tessora", true);
        module.GetMethod("Load").Invoke(null, new object[] { "." });
        Func<byte[], int, string, string> wrap =
            Method<Func<byte[], int, string, string>>(module, "Base64Encode", typeof(byte[]), typeof(int), typeof(string));
        Func<byte[], string> encode = Method<Func<byte[], string>>(module, "Base64Encode", typeof(byte[]));
        Func<string, bool, byte[]> skipDecode =
            Method<Func<string, bool, byte[]>>(module, "Base64Decode", typeof(string), typeof(bool));
        Func<string, byte[]> decode = Method<Func<string, byte[]>>(module, "Base64Decode", typeof(string));
        if (wrap == null || skipDecode == null)
        {
            Console.WriteLine("FAIL " + modulePath + " has no Base64Encode(byte[], int, string) or " +
                              "Base64Decode(string, bool)");
            return 1;
        }

        byte[] data = new byte[Size];
        new Random(1).NextBytes(data);
        string convertMime = Convert.ToBase64String(data, Base64FormattingOptions.InsertLineBreaks);
        string mime = wrap(data, 76, "\r\n");
        string oneLine = encode(data);
        if (mime != convertMime + "\r\n" || !Same(skipDecode(mime, true), data) ||
            !Same(Convert.FromBase64String(mime), data))
        {
            Console.WriteLine("FAIL the module's MIME text or its decoding is not Convert's");
            return 1;
        }

        Row[] rows =
        {
            new Row { Task = "encode", Name = "Convert",
                      Call = delegate { return Convert.ToBase64String(data, Base64FormattingOptions.InsertLineBreaks); } },
            new Row { Task = "encode", Name = "module", Call = delegate { return wrap(data, 76, "\r\n"); } },
            new Row { Task = "encode", Name = "one line", Call = delegate { return encode(data); } },
            new Row { Task = "decode", Name = "Convert", Call = delegate { return Convert.FromBase64String(mime); } },
            new Row { Task = "decode", Name = "module", Call = delegate { return skipDecode(mime, true); } },
            new Row { Task = "decode", Name = "one line", Call = delegate { return decode(oneLine); } },
        };
        foreach (Row row in rows)
        {
            row.Calls = Calibrate(row.Call, seconds);
        }
        for (int run = 0; run < runs; ++run)
        {
            foreach (Row row in rows)
            {
                row.Seconds.Add(TimePerCall(row.Call, row.Calls));
            }
        }

        Console.WriteLine("1 MiB of random bytes as MIME lines (76, CRLF), median of " + runs + " rounds; MB/s of " +
                          "data; time relative to Convert (lower is faster)");
        Console.WriteLine(string.Format("{0,-7} {1,-10} {2,9} {3,11}", "task", "candidate", "MB/s", "/ Convert"));
        foreach (Row row in rows)
        {
            double convert = 0;
            foreach (Row peer in rows)
            {
                if (peer.Task == row.Task && peer.Name == "Convert")
                {
                    convert = peer.Median;
                }
            }
            Console.WriteLine(string.Format(CultureInfo.InvariantCulture, "{0,-7} {1,-10} {2,9:F0} {3,11:F2}",
                                            row.Task, row.Name, Size / row.Median / 1e6, row.Median / convert));
        }
        return 0;
    }
}
