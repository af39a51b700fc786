// A C# host under mono that makes the library run out of memory through the
// module: SIZE bytes of data, then the address space capped at what the
// process uses now plus three times SIZE: room for what the module allocates
// before the call (a NUL-terminated copy of the argument and the array for
// the text, 2 1/3 times SIZE) but not for the library's copies as well.
// Prints "calling" just before the call.
using System;
using System.IO;
using System.Runtime.InteropServices;

public static class OomHost
{
    [StructLayout(LayoutKind.Sequential)]
    private struct Limit
    {
        public ulong Current;
        public ulong Maximum;
    }

    private const int AddressSpace = 9;  // RLIMIT_AS

    [DllImport("libc", SetLastError = true)]
    private static extern int setrlimit(int resource, ref Limit limit);

    public static int Main(string[] args)
    {
        int size = int.Parse(args[0]);
        byte[] data = new byte[size];
        for (int i = 0; i < size; i++) data[i] = (byte)'a';
        Tessora.Base64Encode(new byte[] { 1 });
        ulong used = ulong.Parse(File.ReadAllText("/proc/self/statm").Split(' ')[0]) * 4096;
        Limit cap = new Limit { Current = used + (ulong)size * 3, Maximum = used + (ulong)size * 3 };
        if (setrlimit(AddressSpace, ref cap) != 0)
        {
            Console.Error.WriteLine("setrlimit failed: " + Marshal.GetLastWin32Error());
            return 3;
        }
        Console.WriteLine("calling");
        string text = Tessora.Base64Encode(data);
        Console.WriteLine("returned " + text.Length + " characters");
        return 0;
    }
}
