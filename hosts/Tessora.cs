// Tessora.cs: Base64 and Base32 (RFC 4648) for C# and PowerShell, through
// Tessora.dll on Windows and libtessora.so on Linux.
//
// Add this one file to a project (C# 5 or later, .NET Framework 4.0 or later,
// .NET Core, mono), or compile it with PowerShell's Add-Type (Tessora.ps1
// does). Everything is in the static class Tessora, outside any namespace:
//
//     Tessora.Load(folder);                           // see Load below
//     string text  = Tessora.Base64Encode("h\u00e9llo");  // "aMOpbGxv" (UTF-8 bytes)
//     byte[] bytes = Tessora.Base64Decode("QQBC");         // 41 00 42
//     string back  = Tessora.Base32DecodeToString(Tessora.Base32Encode("foo"));
//     string pem   = Tessora.Base64Encode(der, Tessora.PemLineLength, "\n");
//     byte[] mail  = Tessora.Base64Decode(mimeText, true);      // white space skipped
//     string jwt   = Tessora.Base64UrlEncode(json, false);       // "-", "_", no "="
//     byte[] totp  = Tessora.Base32DecodeLenient("jbsw y3dp ehpk 3pxp");
//
// Wrapped text, base64url and Base32 as people write it: see "Text as
// people meet it" below. The plain decoders read a line break as "A".
//
// Arguments. Encoders take a byte[] or a string, whose UTF-8 bytes they
// encode: any bytes, zero bytes (and U+0000) included, giving the padded
// text of RFC 4648, as Convert.ToBase64String does. An unpaired surrogate in
// a string throws ArgumentException naming its position. Decoders take ASCII
// text: a character of U+0080 or above, or U+0000, throws ArgumentException
// naming its position (the library itself would read the first as "A" and
// stop at the second). A null argument throws ArgumentNullException.
//
// Decoding never rejects ASCII text: a character outside the alphabet
// (white space and line breaks included) counts as "A", padding is optional,
// "=" adds zero bits and leaves out only the byte it completes, decoding
// carries on after it, and bits left over at the end are dropped. Every
// decoded byte comes back, zero bytes included: the byte count follows from
// the text alone (Base64: a byte is completed at each character whose index
// mod 4 is 1, 2 or 3; Base32: index mod 8 is 1, 3, 4, 6 or 7; each one that
// is not "=" counts), and exactly that many bytes are copied out of the
// library's buffer. The *DecodeToString methods read the bytes as UTF-8; an
// invalid sequence becomes U+FFFD.
//
// Threads. The library has two process-wide result buffers and no locks.
// Every method here takes one lock around the call and the copy of its
// result, so the methods may be called from any thread at once. That lock
// does not cover other code in the process that calls the library directly.
//
// Out of memory. On Windows the DLL reports it as the structured exception
// STATUS_NO_MEMORY (0xC0000017), which .NET turns into OutOfMemoryException
// (SEHException on some runtimes); it passes through unchanged. On Linux the
// library throws std::bad_alloc, which no managed code can catch: the process
// ends. An encoded text longer than this runtime's strings can be (about 2^30
// characters on .NET, 2^31 on mono) throws OutOfMemoryException, before the
// library is called when its length is over 2^31 - 1.
using System;
using System.Collections.Generic;
using System.ComponentModel;
using System.Diagnostics;
using System.IO;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text;

public static class Tessora
{
    // Winapi is stdcall in a 32-bit Windows process and the platform's own
    // convention everywhere else: the conventions of both DLLs and of the .so.
    // The returns are IntPtr: the buffers belong to the library, and a string
    // return would make the marshaller free them. The arguments are byte[]
    // that this class terminates with a zero byte, so the library sees
    // exactly the bytes meant, whatever the ANSI code page.
    [DllImport("tessora", EntryPoint = "GetBase32Decode", CallingConvention = CallingConvention.Winapi, ExactSpelling = true)]
    private static extern IntPtr NativeBase32Decode(byte[] text);

    [DllImport("tessora", EntryPoint = "GetBase32Encode", CallingConvention = CallingConvention.Winapi, ExactSpelling = true)]
    private static extern IntPtr NativeBase32Encode(byte[] bytes);

    [DllImport("tessora", EntryPoint = "GetBase64Decode", CallingConvention = CallingConvention.Winapi, ExactSpelling = true)]
    private static extern IntPtr NativeBase64Decode(byte[] text);

    [DllImport("tessora", EntryPoint = "GetBase64Encode", CallingConvention = CallingConvention.Winapi, ExactSpelling = true)]
    private static extern IntPtr NativeBase64Encode(byte[] bytes);

    [DllImport("kernel32.dll", EntryPoint = "LoadLibraryW", CharSet = CharSet.Unicode, SetLastError = true, ExactSpelling = true)]
    private static extern IntPtr LoadLibraryW(string path);

    // libdl.so.2 is on every glibc system; since glibc 2.34 it only forwards
    // to libc.so.6, which holds these functions itself.
    [DllImport("libdl.so.2", EntryPoint = "dlopen", ExactSpelling = true)]
    private static extern IntPtr DlOpen(string path, int mode);

    [DllImport("libdl.so.2", EntryPoint = "dlsym", ExactSpelling = true)]
    private static extern IntPtr DlSym(IntPtr handle, string symbol);

    [DllImport("libdl.so.2", EntryPoint = "dlerror", ExactSpelling = true)]
    private static extern IntPtr DlError();

    private const int RtldNow = 2;

    // The names Load looks for in its folder on Linux: the library's soname,
    // then the link of the -dev package.
    private static readonly string[] LinuxLibraryNames = { "libtessora.so.1", "libtessora.so" };

    private static readonly string[] NativeMethodNames =
    {
        "NativeBase32Decode", "NativeBase32Encode", "NativeBase64Decode", "NativeBase64Encode"
    };

    // Bit k is set where the character at index k of a group completes a
    // byte: 1, 2, 3 of Base64's groups of 4; 1, 3, 4, 6, 7 of Base32's of 8.
    private const int Base64ByteEnds = (1 << 1) | (1 << 2) | (1 << 3);
    private const int Base32ByteEnds = (1 << 1) | (1 << 3) | (1 << 4) | (1 << 6) | (1 << 7);

    private const string Base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    private const string Base32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

    private const int ErrorBadExeFormat = 193;

    [UnmanagedFunctionPointer(CallingConvention.Winapi)]
    private delegate IntPtr NativeEntry(byte[] argument);

    // Held across each call and the copy of its result, and by Load.
    private static readonly object Gate = new object();

    // The functions the methods call: the imports above, found by name, until
    // Load on Linux replaces them with those of the library it opened by path.
    private static NativeEntry base32Decode = NativeBase32Decode;
    private static NativeEntry base32Encode = NativeBase32Encode;
    private static NativeEntry base64Decode = NativeBase64Decode;
    private static NativeEntry base64Encode = NativeBase64Encode;

    // Set once Load has found the library; guarded by Gate.
    private static bool loaded;

    // Makes the library of this process's kind the one that the methods call.
    //
    // Windows: loads Tessora.dll by full path, first from folder\x64 in a
    // 64-bit process (folder\x86 in a 32-bit one), then from folder itself,
    // so that one folder can hold both DLLs in the two subfolders, or a
    // single DLL beside the program. Once a DLL named Tessora.dll is loaded,
    // the calls resolve to it. A failed load throws DllNotFoundException
    // listing the paths tried; a DLL of the other bitness (error 193) gets a
    // message naming the release archive that holds the right one. Without
    // Load, the first call finds Tessora.dll by the usual DLL search (the
    // program's folder, then PATH).
    //
    // Linux: opens folder/libtessora.so.1 (or folder/libtessora.so) by full
    // path and calls the functions of that library from then on, so that
    // neither LD_LIBRARY_PATH nor an installed library is needed. A file
    // that is there but cannot be opened (another architecture, a damaged
    // copy) throws DllNotFoundException with the loader's reason. A folder
    // without either file falls back on the search by name (LD_LIBRARY_PATH,
    // the system's library folders), which finds an installed library; if
    // that fails too, the DllNotFoundException names the paths looked at and
    // how to make the library found.
    //
    // After a successful Load, later calls return at once, even for another
    // folder. Throws ArgumentNullException for a null folder.
    public static void Load(string folder)
    {
        if (folder == null)
        {
            throw new ArgumentNullException("folder");
        }
        lock (Gate)
        {
            if (loaded)
            {
                return;
            }
            bool windows = Environment.OSVersion.Platform == PlatformID.Win32NT;
            if (windows)
            {
                LoadWindowsLibrary(folder);
            }
            else if (LoadLinuxLibrary(folder))
            {
                loaded = true;
                return;
            }
            try
            {
                foreach (string name in NativeMethodNames)
                {
                    Marshal.Prelink(typeof(Tessora).GetMethod(name, BindingFlags.NonPublic | BindingFlags.Static));
                }
            }
            catch (DllNotFoundException e)
            {
                if (windows)
                {
                    throw;
                }
                throw new DllNotFoundException(LinuxNotFoundMessage(folder), e);
            }
            loaded = true;
        }
    }

    public static string Base64Encode(byte[] data)
    {
        return Encode(data, base64Encode, 3, 4, Base64Alphabet);
    }

    public static string Base64Encode(string text)
    {
        return Encode(Utf8Bytes(text), base64Encode, 3, 4, Base64Alphabet);
    }

    public static byte[] Base64Decode(string text)
    {
        return Decode(text, base64Decode, 4, Base64ByteEnds);
    }

    public static string Base64DecodeToString(string text)
    {
        return Encoding.UTF8.GetString(Base64Decode(text));
    }

    public static string Base32Encode(byte[] data)
    {
        return Encode(data, base32Encode, 5, 8, Base32Alphabet);
    }

    public static string Base32Encode(string text)
    {
        return Encode(Utf8Bytes(text), base32Encode, 5, 8, Base32Alphabet);
    }

    public static byte[] Base32Decode(string text)
    {
        return Decode(text, base32Decode, 8, Base32ByteEnds);
    }

    public static string Base32DecodeToString(string text)
    {
        return Encoding.UTF8.GetString(Base32Decode(text));
    }

    // --- Text as people meet it ---------------------------------------------
    //
    // Wrapped text. The lineLength/lineEnd overloads cut the text into lines
    // of lineLength characters, the last one shorter, and write lineEnd after
    // EVERY line, the last one included (as Python's base64.encodebytes
    // does; Convert.ToBase64String with InsertLineBreaks leaves it off the
    // last line); zero bytes give "". Lines hold whole groups: lineLength must
    // be a positive multiple of 4 (Base64) or 8 (Base32), else
    // ArgumentOutOfRangeException. MIME mail is 76 and "\r\n"
    // (MimeLineLength), PEM 64 and "\n" (PemLineLength).
    //
    // The plain decoders read a line break as any other character outside
    // the alphabet, as "A": Base64Decode("Zm9v\r\nYmFy") gives 7 bytes, not
    // the 6 of "foobar". Give ignoreWhiteSpace true, and CR, LF, tab and
    // space are dropped first. Base64UrlDecode reads "-" and "_" as "+" and
    // "/" (both alphabets are taken), padding optional; Base32DecodeLenient
    // takes Base32 as people write it ("jbsw y3dp-ehpk"): it drops white
    // space and "-" and reads a to z as A to Z. Positions in the errors of
    // non-ASCII text count in the text as given.
    public const int MimeLineLength = 76;
    public const int PemLineLength = 64;

    public static string Base64Encode(byte[] data, int lineLength, string lineEnd)
    {
        CheckLines(lineLength, lineEnd, 4, "Base64");
        return Wrap(Base64Encode(data), lineLength, lineEnd);
    }

    public static string Base64Encode(string text, int lineLength, string lineEnd)
    {
        CheckLines(lineLength, lineEnd, 4, "Base64");
        return Wrap(Base64Encode(text), lineLength, lineEnd);
    }

    public static string Base32Encode(byte[] data, int lineLength, string lineEnd)
    {
        CheckLines(lineLength, lineEnd, 8, "Base32");
        return Wrap(Base32Encode(data), lineLength, lineEnd);
    }

    public static string Base32Encode(string text, int lineLength, string lineEnd)
    {
        CheckLines(lineLength, lineEnd, 8, "Base32");
        return Wrap(Base32Encode(text), lineLength, lineEnd);
    }

    // base64url (RFC 4648 section 5): "-" and "_" for "+" and "/"; without
    // pad, no "=" at the end, as JSON Web Tokens write it.
    public static string Base64UrlEncode(byte[] data, bool pad)
    {
        return ToUrlAlphabet(Base64Encode(data), pad);
    }

    public static string Base64UrlEncode(string text, bool pad)
    {
        return ToUrlAlphabet(Base64Encode(text), pad);
    }

    public static byte[] Base64Decode(string text, bool ignoreWhiteSpace)
    {
        return ignoreWhiteSpace ? DecodeKept(text, WithoutWhiteSpace(text), Base64Decode) : Base64Decode(text);
    }

    public static byte[] Base32Decode(string text, bool ignoreWhiteSpace)
    {
        return ignoreWhiteSpace ? DecodeKept(text, WithoutWhiteSpace(text), Base32Decode) : Base32Decode(text);
    }

    public static byte[] Base64UrlDecode(string text)
    {
        return Base64UrlDecode(text, false);
    }

    public static byte[] Base64UrlDecode(string text, bool ignoreWhiteSpace)
    {
        if (text == null)
        {
            throw new ArgumentNullException("text");
        }
        return Base64Decode(text.Replace('-', '+').Replace('_', '/'), ignoreWhiteSpace);
    }

    public static byte[] Base32DecodeLenient(string text)
    {
        return DecodeKept(text, Base32AsWritten(text), Base32Decode);
    }

    private static void CheckLines(int lineLength, string lineEnd, int groupChars, string codec)
    {
        if (lineEnd == null)
        {
            throw new ArgumentNullException("lineEnd");
        }
        if (lineLength <= 0 || lineLength % groupChars != 0)
        {
            throw new ArgumentOutOfRangeException("lineLength", lineLength,
                codec + " lines hold whole groups of " + groupChars + " characters: the line length must be a " +
                "positive multiple of " + groupChars + " (MIME: 76, PEM: 64)");
        }
    }

    // Each line is one block copy of the text, followed by one of lineEnd,
    // into a char[] of the final length.
    private static string Wrap(string text, int lineLength, string lineEnd)
    {
        long lines = ((long)text.Length + lineLength - 1) / lineLength;
        long length = text.Length + lines * lineEnd.Length;
        if (length > int.MaxValue)
        {
            throw new OutOfMemoryException(
                "the wrapped text would be " + length + " characters, more than a .NET string can hold");
        }
        char[] wrapped = new char[length];
        int at = 0;
        int count;
        for (int start = 0; start < text.Length; start += count)
        {
            count = Math.Min(lineLength, text.Length - start);
            text.CopyTo(start, wrapped, at, count);
            lineEnd.CopyTo(0, wrapped, at + count, lineEnd.Length);
            at += count + lineEnd.Length;
        }
        return new string(wrapped);
    }

    private static string ToUrlAlphabet(string text, bool pad)
    {
        text = text.Replace('+', '-').Replace('/', '_');
        return pad ? text : text.TrimEnd('=');
    }

    // Decodes kept, the characters of text that count; a non-ASCII
    // character is reported at its place in text itself, not in kept.
    private static byte[] DecodeKept(string text, string kept, Func<string, byte[]> decode)
    {
        try
        {
            return decode(kept);
        }
        catch (ArgumentException)
        {
            AsciiArgument(text);
            throw;
        }
    }

    // One pass over the characters: under mono it takes half the time of
    // IndexOfAny and block copies, and a third of chained String.Replace.
    private static string WithoutWhiteSpace(string text)
    {
        if (text == null)
        {
            throw new ArgumentNullException("text");
        }
        char[] kept = new char[text.Length];
        int length = 0;
        foreach (char c in text)
        {
            if (!IsWhiteSpace(c))
            {
                kept[length++] = c;
            }
        }
        return new string(kept, 0, length);
    }

    // Drops white space and "-" and reads a to z as A to Z, and nothing
    // else: ToUpperInvariant would also turn some non-ASCII letters (U+0131,
    // U+017F) into ASCII ones, hiding them from the ASCII check.
    private static string Base32AsWritten(string text)
    {
        if (text == null)
        {
            throw new ArgumentNullException("text");
        }
        char[] kept = new char[text.Length];
        int length = 0;
        foreach (char c in text)
        {
            if (c >= 'a' && c <= 'z')
            {
                kept[length++] = (char)(c - ('a' - 'A'));
            }
            else if (c != '-' && !IsWhiteSpace(c))
            {
                kept[length++] = c;
            }
        }
        return new string(kept, 0, length);
    }

    private static bool IsWhiteSpace(char c)
    {
        return c == '\r' || c == '\n' || c == '\t' || c == ' ';
    }

    // The library reads its argument up to a zero byte, so no zero byte of
    // data may reach it. The argument is a copy of data with a zero byte
    // after it; each group of data (3 bytes in Base64, 5 in Base32) that
    // holds a zero byte goes into the copy as 01 bytes, and the characters
    // the library gives for those are then overwritten with the group's own,
    // worked out here. A group's characters depend on its own bytes only, and
    // a stand-in of the same length gets the same "=" padding, so all other
    // characters are the library's. Array.IndexOf, a bulk search, leaps from
    // one such group to the next: data without a zero byte costs one search,
    // and work here is spent only on the groups that hold one.
    //
    // The text's length follows from the input's: whole groups, the last one
    // padded with "=". Copying exactly that many bytes needs no strlen, and
    // the copy is a byte[] read as ASCII rather than Marshal.PtrToStringAnsi,
    // which kills mono (SIGSEGV) on a text of 2^30 characters or more: a
    // result too large for this runtime fails here as OutOfMemoryException,
    // from the allocation that cannot be made. The buffer is allocated before
    // the library's own, so that most such failures come before the call.
    private static string Encode(byte[] data, NativeEntry entry, int groupBytes, int groupChars, string alphabet)
    {
        if (data == null)
        {
            throw new ArgumentNullException("data");
        }
        long textLength = ((long)data.Length + groupBytes - 1) / groupBytes * groupChars;
        if (textLength > int.MaxValue)
        {
            throw new OutOfMemoryException(
                "the encoded text of " + data.Length + " bytes would be " + textLength +
                " characters, more than a .NET string can hold");
        }
        byte[] argument = new byte[data.Length + 1];
        Buffer.BlockCopy(data, 0, argument, 0, data.Length);
        List<int> zeroGroups = StandInForZeroGroups(data, argument, groupBytes);
        byte[] text = new byte[textLength];
        lock (Gate)
        {
            IntPtr result = entry(argument);
            Marshal.Copy(result, text, 0, text.Length);
        }
        foreach (int start in zeroGroups)
        {
            WriteGroup(data, start, groupBytes, text, groupChars, alphabet);
        }
        return Encoding.ASCII.GetString(text);
    }

    // Fills with 01 bytes each group of argument whose bytes in data hold a
    // zero byte; returns where in data those groups start.
    private static List<int> StandInForZeroGroups(byte[] data, byte[] argument, int groupBytes)
    {
        List<int> starts = new List<int>();
        int zero = Array.IndexOf<byte>(data, 0);
        while (zero >= 0)
        {
            int start = zero - zero % groupBytes;
            int end = Math.Min(start + groupBytes, data.Length);
            for (int i = start; i < end; ++i)
            {
                argument[i] = 1;
            }
            starts.Add(start);
            zero = Array.IndexOf<byte>(data, 0, end);
        }
        return starts;
    }

    // Writes the characters of the group of data at start over those of its
    // stand-in in text. A short last group has fewer characters; the "="
    // after them are the library's, the same for both.
    private static void WriteGroup(byte[] data, int start, int groupBytes, byte[] text, int groupChars, string alphabet)
    {
        int symbolBits = groupBytes * 8 / groupChars;
        int length = Math.Min(groupBytes, data.Length - start);
        long bits = 0;
        for (int i = 0; i < groupBytes; ++i)
        {
            bits = (bits << 8) | (i < length ? data[start + i] : (byte)0);
        }
        int symbols = (length * 8 + symbolBits - 1) / symbolBits;
        int at = start / groupBytes * groupChars;
        for (int k = 0; k < symbols; ++k)
        {
            int symbol = (int)(bits >> ((groupChars - 1 - k) * symbolBits)) & ((1 << symbolBits) - 1);
            text[at + k] = (byte)alphabet[symbol];
        }
    }

    private static byte[] Decode(string text, NativeEntry entry, int groupSize, int byteEnds)
    {
        byte[] argument = AsciiArgument(text);
        byte[] bytes = new byte[DecodedLength(text, groupSize, byteEnds)];
        lock (Gate)
        {
            IntPtr result = entry(argument);
            Marshal.Copy(result, bytes, 0, bytes.Length);
        }
        return bytes;
    }

    // The number of bytes the library decodes from text: one for each
    // character that completes a byte, unless that character is "=".
    private static int DecodedLength(string text, int groupSize, int byteEnds)
    {
        int length = 0;
        for (int index = 0; index < text.Length; ++index)
        {
            if (((byteEnds >> (index % groupSize)) & 1) != 0 && text[index] != '=')
            {
                ++length;
            }
        }
        return length;
    }

    // The UTF-8 bytes of text, zero bytes included for U+0000; an unpaired
    // surrogate, which has no UTF-8 form, throws rather than become U+FFFD.
    private static byte[] Utf8Bytes(string text)
    {
        if (text == null)
        {
            throw new ArgumentNullException("text");
        }
        for (int index = 0; index < text.Length; ++index)
        {
            char c = text[index];
            if (char.IsHighSurrogate(c) && index + 1 < text.Length && char.IsLowSurrogate(text[index + 1]))
            {
                ++index;
            }
            else if (char.IsSurrogate(c))
            {
                throw new ArgumentException(
                    "text holds an unpaired surrogate at position " + index + ", which has no UTF-8 form", "text");
            }
        }
        return Encoding.UTF8.GetBytes(text);
    }

    private static byte[] AsciiArgument(string text)
    {
        if (text == null)
        {
            throw new ArgumentNullException("text");
        }
        byte[] argument = new byte[text.Length + 1];
        for (int index = 0; index < text.Length; ++index)
        {
            char c = text[index];
            if (c == '\0')
            {
                throw new ArgumentException(
                    "text holds a zero character at position " + index +
                    "; the library reads its argument only up to a zero byte", "text");
            }
            if (c >= 0x80)
            {
                throw new ArgumentException(
                    "text holds the non-ASCII character U+" + ((int)c).ToString("X4") + " at position " + index +
                    "; Base64 and Base32 text is ASCII", "text");
            }
            argument[index] = (byte)c;
        }
        return argument;
    }

    private static void LoadWindowsLibrary(string folder)
    {
        bool is64 = Environment.Is64BitProcess;
        string bitnessFolder = is64 ? "x64" : "x86";
        string[] candidates =
        {
            Path.GetFullPath(Path.Combine(Path.Combine(folder, bitnessFolder), "Tessora.dll")),
            Path.GetFullPath(Path.Combine(folder, "Tessora.dll"))
        };
        StringBuilder tried = new StringBuilder();
        string otherBitness = null;
        foreach (string path in candidates)
        {
            if (!File.Exists(path))
            {
                tried.Append(Environment.NewLine).Append("  ").Append(path).Append(": no such file");
                continue;
            }
            if (LoadLibraryW(path) != IntPtr.Zero)
            {
                return;
            }
            int error = Marshal.GetLastWin32Error();
            tried.Append(Environment.NewLine).Append("  ").Append(path)
                 .Append(": error ").Append(error).Append(", ").Append(new Win32Exception(error).Message);
            if (error == ErrorBadExeFormat && otherBitness == null)
            {
                otherBitness = path;
            }
        }
        string bits = is64 ? "64" : "32";
        string message = "Tessora.dll could not be loaded into this " + bits + "-bit process. Tried:" + tried;
        if (otherBitness != null)
        {
            message += Environment.NewLine + otherBitness + " is not a " + bits + "-bit DLL. A process loads only " +
                       "a DLL of its own bitness: put the Tessora.dll of " + ReleaseArchive(otherBitness, is64) +
                       " in " + candidates[0] + " or " + candidates[1] + ".";
        }
        throw new DllNotFoundException(message);
    }

    // The release archive holding the DLL for this process, with the version
    // of the DLL that was found, which is most likely the version wanted.
    private static string ReleaseArchive(string foundDll, bool is64)
    {
        FileVersionInfo info = FileVersionInfo.GetVersionInfo(foundDll);
        string version = "<version>";
        if (info.FileMajorPart != 0 || info.FileMinorPart != 0 || info.FileBuildPart != 0)
        {
            version = info.FileMajorPart + "." + info.FileMinorPart + "." + info.FileBuildPart;
        }
        return "Tessora-" + version + (is64 ? "-win64.zip" : "-win32.zip");
    }

    // Opens the first of LinuxLibraryNames that folder holds and makes its
    // four functions the ones called. False when folder holds neither file.
    // The runtime's own search by name cannot be pointed at a file, and
    // does not find a library opened earlier by full path (mono 6.8 does not,
    // even for an import of the soname "libtessora.so.1"). So the functions
    // are taken from the handle itself, which stays open for the process.
    private static bool LoadLinuxLibrary(string folder)
    {
        foreach (string name in LinuxLibraryNames)
        {
            string path = Path.Combine(Path.GetFullPath(folder), name);
            if (!File.Exists(path))
            {
                continue;
            }
            // The runtime binds an import at its first call, with dlsym, which
            // clears the loader's error: binding dlerror now, before dlopen,
            // keeps the reason for a failure for LastDlError.
            DlError();
            IntPtr handle = DlOpen(path, RtldNow);
            if (handle == IntPtr.Zero)
            {
                throw new DllNotFoundException(path + " could not be loaded: " + LastDlError());
            }
            NativeEntry[] entries = new NativeEntry[4];
            string[] symbols = { "GetBase32Decode", "GetBase32Encode", "GetBase64Decode", "GetBase64Encode" };
            for (int index = 0; index < symbols.Length; ++index)
            {
                IntPtr function = DlSym(handle, symbols[index]);
                if (function == IntPtr.Zero)
                {
                    throw new EntryPointNotFoundException(path + " has no function " + symbols[index] + ": " +
                                                          LastDlError());
                }
                entries[index] = (NativeEntry)Marshal.GetDelegateForFunctionPointer(function, typeof(NativeEntry));
            }
            base32Decode = entries[0];
            base32Encode = entries[1];
            base64Decode = entries[2];
            base64Encode = entries[3];
            return true;
        }
        return false;
    }

    private static string LastDlError()
    {
        IntPtr reason = DlError();
        return reason == IntPtr.Zero ? "no reason given" : Marshal.PtrToStringAnsi(reason);
    }

    private static string LinuxNotFoundMessage(string folder)
    {
        string full = Path.GetFullPath(folder);
        string looked = string.Join(" and ", Array.ConvertAll(LinuxLibraryNames, name => Path.Combine(full, name)));
        return "libtessora.so was not found: there is no " + looked + ", and the search by name found none. " +
               "Copy libtessora.so.1 into " + full + ", start the process with LD_LIBRARY_PATH=<the folder that " +
               "holds libtessora.so>, or install the library with its libtessora.so link (the libtessora-dev " +
               "package).";
    }
}
