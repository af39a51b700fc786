// Calls Tessora from C# through P/Invoke. "tessora" resolves to
// libtessora.so on Linux (mono searches LD_LIBRARY_PATH) and to Tessora.dll
// on Windows, where the process must be 32-bit (x86) to load it.
using System;
using System.Runtime.InteropServices;
using System.Text;

static class TessoraExample
{
    // The returns are IntPtr, never string: a string return would make the
    // marshaller free the library's own buffer after copying it. The default
    // convention, Winapi, is stdcall on 32-bit Windows and C elsewhere.
    [DllImport("tessora")]
    static extern IntPtr GetBase32Decode(string text);
    [DllImport("tessora")]
    static extern IntPtr GetBase32Encode(string bytes);
    [DllImport("tessora")]
    static extern IntPtr GetBase64Decode(string text);
    [DllImport("tessora")]
    static extern IntPtr GetBase64Encode(string bytes);

    // A string argument goes through the ANSI code page on Windows (UTF-8 on
    // mono for Linux); handing over bytes fixes the encoding in the host.
    [DllImport("tessora", EntryPoint = "GetBase64Encode")]
    static extern IntPtr GetBase64EncodeBytes(byte[] bytes);

    // Copies the text before a later call of the same pair overwrites it.
    static string Copy(IntPtr result)
    {
        return Marshal.PtrToStringAnsi(result);
    }

    static void Show(string name, string argument, string result)
    {
        Console.WriteLine(name + " " + argument + " -> " + result);
    }

    static void Main()
    {
        string sample = "Hello, Tessora!";

        string base64 = Copy(GetBase64Encode(sample));
        string base32 = Copy(GetBase32Encode(sample));
        Show("GetBase64Encode", sample, base64);
        Show("GetBase32Encode", sample, base32);

        string fromBase64 = Copy(GetBase64Decode(base64));
        string fromBase32 = Copy(GetBase32Decode(base32));
        Show("GetBase64Decode", base64, fromBase64);
        Show("GetBase32Decode", base32, fromBase32);

        // The library reads up to a zero byte, which the array must supply.
        byte[] utf8 = Encoding.UTF8.GetBytes("h\u00e9llo\0");
        Show("GetBase64Encode", "UTF-8 h%C3%A9llo", Copy(GetBase64EncodeBytes(utf8)));
        // The buffer holds 41 00 42; PtrToStringAnsi stops at the zero byte.
        Show("GetBase64Decode", "QQBC", Copy(GetBase64Decode("QQBC")));
    }
}
