// Tessora.Load(folder) on Linux, run by tests/hosts/csharp/csharp.cmake with
// LD_LIBRARY_PATH empty, so that the library can come only from the folder:
//
//     mono TessoraLoadTests.exe <folder of libtessora.so.1> <scratch folder>
//
// One process can load the library only once, so the steps run in order:
// folders whose library cannot be opened, then a folder holding a copy of
// libtessora.so.1, then another folder after that success. Compiled together
// with TessoraHostTests.cs for its checks. Exit status 0 when all pass.
using System;
using System.IO;
using System.Text;

static class TessoraLoadTests
{
    private static string scratch;

    // A folder of the scratch folder holding the given files, each with the
    // given content; null content copies the build's library.
    private static string Folder(string name, string libraryFolder, params string[] filesAndContents)
    {
        string folder = Path.Combine(scratch, name);
        Directory.CreateDirectory(folder);
        for (int index = 0; index < filesAndContents.Length; index += 2)
        {
            string target = Path.Combine(folder, filesAndContents[index]);
            string content = filesAndContents[index + 1];
            if (content == null)
            {
                File.Copy(Path.Combine(libraryFolder, "libtessora.so.1"), target, true);
            }
            else
            {
                File.WriteAllText(target, content);
            }
        }
        return folder;
    }

    // A file that is there but is no library is reported with its path and
    // the loader's reason, without falling back on the search by name.
    private static void DamagedLibraryRejected(string libraryFolder)
    {
        string[] names = { "libtessora.so.1", "libtessora.so" };
        foreach (string name in names)
        {
            string folder = Folder("damaged-" + name, libraryFolder, name, "not a library\n");
            string path = Path.Combine(folder, name);
            DllNotFoundException e = Check.Throws<DllNotFoundException>(
                delegate { Tessora.Load(folder); }, "Load of a folder with a damaged " + name);
            // glibc's reason names the file again ("<path>: file too short").
            string start = path + " could not be loaded: ";
            Check.True(e.Message.StartsWith(start) && e.Message.Substring(start.Length).Contains(path),
                       "the message names " + path + " and the loader's reason: " + e.Message);
        }
    }

    // The folder's library, opened by path, is the one the calls reach:
    // every function, zero bytes included, and the process maps the copy.
    private static void LoadsTheFolderLibrary(string libraryFolder)
    {
        string folder = Folder("copy", libraryFolder, "libtessora.so.1", null);
        Tessora.Load(folder);
        Check.Text("Zm9vYmE=", Tessora.Base64Encode("fooba"), "Base64Encode");
        Check.Text("MZXW6YTB", Tessora.Base32Encode("fooba"), "Base32Encode");
        Check.Bytes(Encoding.ASCII.GetBytes("fooba"), Tessora.Base64Decode("Zm9vYmE="), "Base64Decode");
        Check.Bytes(Encoding.ASCII.GetBytes("fooba"), Tessora.Base32Decode("MZXW6YTB"), "Base32Decode");
        Check.Text("AAEA", Tessora.Base64Encode(new byte[] { 0, 1, 0 }), "Base64Encode of zero bytes");
        string copy = Path.Combine(folder, "libtessora.so.1");
        Check.True(File.ReadAllText("/proc/self/maps").Contains(copy), "the process maps " + copy);
    }

    // After a successful Load, another folder, even one that holds no usable
    // library, changes nothing.
    private static void LaterLoadKeepsTheFirst(string libraryFolder)
    {
        Tessora.Load(Path.Combine(scratch, "damaged-libtessora.so.1"));
        Tessora.Load(Path.Combine(scratch, "no such folder"));
        Check.Text("MZXW6===", Tessora.Base32Encode("foo"), "Base32Encode after later Loads");
    }

    private static int Main(string[] args)
    {
        if (args.Length != 2)
        {
            Console.WriteLine("usage: TessoraLoadTests.exe <folder of libtessora.so.1> <scratch folder>");
            return 2;
        }
        if (!string.IsNullOrEmpty(Environment.GetEnvironmentVariable("LD_LIBRARY_PATH")))
        {
            Console.WriteLine("FAIL run with LD_LIBRARY_PATH empty: the library must come from the folder");
            return 1;
        }
        string libraryFolder = args[0];
        scratch = Path.GetFullPath(args[1]);
        if (Directory.Exists(scratch))
        {
            Directory.Delete(scratch, true);
        }
        Directory.CreateDirectory(scratch);

        string[] names = { "damaged libraries", "the folder's library", "a later Load" };
        Action<string>[] steps = { DamagedLibraryRejected, LoadsTheFolderLibrary, LaterLoadKeepsTheFirst };
        int failed = 0;
        for (int index = 0; index < steps.Length; ++index)
        {
            try
            {
                steps[index](libraryFolder);
                Console.WriteLine("PASS " + names[index]);
            }
            catch (Exception e)
            {
                ++failed;
                Console.WriteLine("FAIL " + names[index] + ": " + (e is CheckFailed ? e.Message : e.ToString()));
            }
        }
        return failed == 0 ? 0 : 1;
    }
}
