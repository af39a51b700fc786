// Tests of the forms that people meet: wrapped lines (MIME, PEM, any
// length), decoding that skips white space, base64url, and Base32 as people
// write it. Compiled with TessoraHostTests.cs, which runs them; the oracles
// are Convert (Base64, its line breaks and its white space skipping) and
// the bit model (Base32).
using System;
using System.Collections.Generic;
using System.Text;

static class TessoraTextFormTests
{
    public static KeyValuePair<string, Action>[] All(int seed)
    {
        Random random = new Random(seed);
        return new[]
        {
            new KeyValuePair<string, Action>("MIME lines against Convert's InsertLineBreaks",
                                             delegate { MimeAgainstConvert(random); }),
            new KeyValuePair<string, Action>("lines of any length, both codecs", delegate { AnyLineLength(random); }),
            new KeyValuePair<string, Action>("line lengths that cut a group", RejectedLineLengths),
            new KeyValuePair<string, Action>("wrapped text decoded skipping white space",
                                             delegate { WhiteSpaceSkipped(random); }),
            new KeyValuePair<string, Action>("base64url both ways", delegate { Base64Url(random); }),
            new KeyValuePair<string, Action>("Base32 as people write it", delegate { LenientBase32(random); }),
            new KeyValuePair<string, Action>("null and non-ASCII arguments of the text forms", RejectedArguments),
        };
    }

    private static byte[] Data(Random random, int length)
    {
        byte[] bytes = new byte[length];
        random.NextBytes(bytes);
        for (int i = 0; i < length; i += 1 + random.Next(7))
        {
            bytes[i] = 0;
        }
        return bytes;
    }

    // Lengths around one, two and many lines of 76 (57 bytes a line).
    private static IEnumerable<int> Lengths()
    {
        for (int length = 0; length <= 130; ++length)
        {
            yield return length;
        }
        foreach (int length in new[] { 170, 171, 172, 57 * 40 - 1, 57 * 40, 57 * 40 + 1, (1 << 20) + 2 })
        {
            yield return length;
        }
    }

    // The test's own cutting of a text into lines, each followed by lineEnd.
    private static string Lines(string text, int lineLength, string lineEnd)
    {
        StringBuilder lines = new StringBuilder();
        for (int start = 0; start < text.Length; start += lineLength)
        {
            lines.Append(text.Substring(start, Math.Min(lineLength, text.Length - start))).Append(lineEnd);
        }
        return lines.ToString();
    }

    private static string Base32Model(byte[] data)
    {
        return BitModel.Encode(data, BitModel.Base32Alphabet, 5, 8);
    }

    // Convert leaves the line end off the last line; this module writes it.
    private static void MimeAgainstConvert(Random random)
    {
        foreach (int length in Lengths())
        {
            byte[] data = Data(random, length);
            string expected = Convert.ToBase64String(data, Base64FormattingOptions.InsertLineBreaks);
            if (length > 0)
            {
                expected += "\r\n";
            }
            Check.Text(expected, Tessora.Base64Encode(data, Tessora.MimeLineLength, "\r\n"),
                       "MIME lines of " + length + " bytes");
        }
        string text = "h\u00e9llo, " + new string('x', 60);
        Check.Text(Convert.ToBase64String(Encoding.UTF8.GetBytes(text), Base64FormattingOptions.InsertLineBreaks) +
                   "\r\n", Tessora.Base64Encode(text, 76, "\r\n"), "MIME lines of a string's UTF-8 bytes");
    }

    private static void AnyLineLength(Random random)
    {
        object[][] rows =
        {
            // codec, line length, line end
            new object[] { "Base64", 4, "\n" },
            new object[] { "Base64", 64, "\n" },
            new object[] { "Base64", 76, "\r\n" },
            new object[] { "Base64", 80, "|" },
            new object[] { "Base64", 64, "" },
            new object[] { "Base32", 8, "\n" },
            new object[] { "Base32", 64, "\r\n" },
            new object[] { "Base32", 72, "\n" },
        };
        foreach (object[] row in rows)
        {
            string codec = (string)row[0];
            int lineLength = (int)row[1];
            string lineEnd = (string)row[2];
            foreach (int length in new[] { 0, 1, 47, 48, 49, 57, 58, 200, 4097 })
            {
                byte[] data = Data(random, length);
                bool base64 = codec == "Base64";
                string plain = base64 ? Convert.ToBase64String(data) : Base32Model(data);
                string actual = base64 ? Tessora.Base64Encode(data, lineLength, lineEnd)
                                       : Tessora.Base32Encode(data, lineLength, lineEnd);
                Check.Text(Lines(plain, lineLength, lineEnd), actual,
                           codec + " lines of " + lineLength + " of " + length + " bytes");
            }
        }
        Check.Text("", Tessora.Base32Encode(new byte[0], 8, "\n"), "zero bytes give no line");
        Check.Text("MZXW6===\n", Tessora.Base32Encode("foo", 8, "\n"), "one whole line has its line end");
    }

    private static void RejectedLineLengths()
    {
        object[][] rows =
        {
            new object[] { "Base64", 0 }, new object[] { "Base64", -4 }, new object[] { "Base64", 3 },
            new object[] { "Base64", 75 }, new object[] { "Base64", 77 }, new object[] { "Base64", 6 },
            new object[] { "Base32", 0 }, new object[] { "Base32", 4 }, new object[] { "Base32", 76 },
            new object[] { "Base32", 63 }, new object[] { "Base32", 65 },
        };
        foreach (object[] row in rows)
        {
            string codec = (string)row[0];
            int lineLength = (int)row[1];
            ArgumentOutOfRangeException e = Check.Throws<ArgumentOutOfRangeException>(delegate
            {
                if (codec == "Base64")
                {
                    Tessora.Base64Encode(new byte[] { 1, 2, 3 }, lineLength, "\n");
                }
                else
                {
                    Tessora.Base32Encode("abc", lineLength, "\n");
                }
            }, codec + " lines of " + lineLength);
            Check.True(e.ParamName == "lineLength" && e.Message.Contains("multiple of " + (codec == "Base64" ? 4 : 8)),
                       codec + " lines of " + lineLength + ": the error names the rule: " + e.Message);
        }
        Check.Throws<ArgumentNullException>(delegate { Tessora.Base64Encode(new byte[1], 64, null); },
                                            "Base64 lines without a line end");
        Check.Throws<ArgumentNullException>(delegate { Tessora.Base32Encode("a", 64, null); },
                                            "Base32 lines without a line end");
    }

    // White space anywhere: Convert.FromBase64String skips it too.
    private static string Scattered(Random random, string text)
    {
        string[] spaces = { " ", "\t", "\r\n", "\n", "\r", "  \t" };
        StringBuilder scattered = new StringBuilder();
        foreach (char c in text)
        {
            if (random.Next(5) == 0)
            {
                scattered.Append(spaces[random.Next(spaces.Length)]);
            }
            scattered.Append(c);
        }
        return scattered.Append(spaces[random.Next(spaces.Length)]).ToString();
    }

    private static void WhiteSpaceSkipped(Random random)
    {
        foreach (int length in Lengths())
        {
            byte[] data = Data(random, length);
            string mime = Tessora.Base64Encode(data, 76, "\r\n");
            Check.Bytes(data, Tessora.Base64Decode(mime, true), "MIME text of " + length + " bytes back");
            string pem = Tessora.Base64Encode(data, 64, "\n");
            Check.Bytes(data, Tessora.Base64Decode(pem, true), "PEM text of " + length + " bytes back");
            string base32 = Tessora.Base32Encode(data, 72, "\r\n");
            Check.Bytes(data, Tessora.Base32Decode(base32, true), "Base32 lines of " + length + " bytes back");
            if (length < 1000)
            {
                string scattered = Scattered(random, Convert.ToBase64String(data));
                Check.Bytes(Convert.FromBase64String(scattered), Tessora.Base64Decode(scattered, true),
                            "Base64 of " + length + " bytes with white space anywhere, against Convert");
                string spaced = Scattered(random, Base32Model(data));
                Check.Bytes(data, Tessora.Base32Decode(spaced, true),
                            "Base32 of " + length + " bytes with white space anywhere");
            }
        }
        // Without the option, the library's own rule: each line break is an "A".
        string wrapped = "Zm9v\r\nYmFy\r\n";
        Check.Bytes(Encoding.ASCII.GetBytes("foobar"), Tessora.Base64Decode(wrapped, true), "foobar, wrapped");
        Check.Bytes(BitModel.Decode(wrapped, BitModel.Base64Alphabet, 6), Tessora.Base64Decode(wrapped, false),
                    "foobar, wrapped, read by the library's rule");
        Check.Bytes(BitModel.Decode(wrapped, BitModel.Base64Alphabet, 6), Tessora.Base64Decode(wrapped),
                    "foobar, wrapped, read by the plain decoder");
        // Only white space goes: other characters still count as "A".
        Check.Bytes(Tessora.Base64Decode("Zm9v.YmFy"), Tessora.Base64Decode("Zm9v\n.Ym Fy", true),
                    "a character outside the alphabet stays");
    }

    private static string UrlFromConvert(byte[] data, bool pad)
    {
        string url = Convert.ToBase64String(data).Replace('+', '-').Replace('/', '_');
        return pad ? url : url.TrimEnd('=');
    }

    private static void Base64Url(Random random)
    {
        foreach (int length in Lengths())
        {
            // Bytes with the high bits set often give "+" and "/".
            byte[] data = Data(random, length);
            for (int i = 0; i < length; i += 2)
            {
                data[i] |= 0xF8;
            }
            foreach (bool pad in new[] { true, false })
            {
                string url = Tessora.Base64UrlEncode(data, pad);
                Check.Text(UrlFromConvert(data, pad), url, "base64url of " + length + " bytes, pad " + pad);
                Check.Bytes(data, Tessora.Base64UrlDecode(url), "base64url of " + length + " bytes back, pad " + pad);
            }
        }
        object[][] rows =
        {
            // text, bytes in hex
            new object[] { "-_-_", "fbffbf" },
            new object[] { "+/+/", "fbffbf" },
            new object[] { "_w", "ff" },
            new object[] { "_w==", "ff" },
            new object[] { "eyJhbGciOiJIUzI1NiJ9", "7b22616c67223a224853323536227d" },
        };
        foreach (object[] row in rows)
        {
            Check.Bytes(Check.FromHex((string)row[1]), Tessora.Base64UrlDecode((string)row[0]),
                        "base64url " + row[0]);
        }
        Check.Text("-_8", Tessora.Base64UrlEncode(Check.FromHex("fbff"), false), "base64url of fb ff, no padding");
        Check.Text("aMOpbGxv", Tessora.Base64UrlEncode("h\u00e9llo", true), "base64url of a string");
        Check.Bytes(Check.FromHex("fbffbf"), Tessora.Base64UrlDecode("-_\r\n-_", true),
                    "base64url in lines, white space skipped");
    }

    private static void LenientBase32(Random random)
    {
        object[][] rows =
        {
            // as written, the canonical text
            new object[] { "jbsw y3dp ehpk 3pxp", "JBSWY3DPEHPK3PXP" },
            new object[] { "JBSW-Y3DP-EHPK-3PXP", "JBSWY3DPEHPK3PXP" },
            new object[] { "mzxw6===", "MZXW6===" },
            new object[] { " mZ-xW\t6\r\n", "MZXW6" },
            new object[] { "", "" },
        };
        foreach (object[] row in rows)
        {
            Check.Bytes(Tessora.Base32Decode((string)row[1]), Tessora.Base32DecodeLenient((string)row[0]),
                        "Base32 written as \"" + row[0] + "\"");
        }
        Check.Bytes(Check.FromHex("48656c6c6f21deadbeef"), Tessora.Base32DecodeLenient("jbsw y3dp ehpk 3pxp"),
                    "a TOTP secret as an authenticator app shows it");
        for (int length = 0; length <= 80; ++length)
        {
            byte[] data = Data(random, length);
            string text = Base32Model(data).TrimEnd('=').ToLowerInvariant();
            StringBuilder grouped = new StringBuilder();
            for (int start = 0; start < text.Length; start += 4)
            {
                grouped.Append(start == 0 ? "" : random.Next(2) == 0 ? " " : "-");
                grouped.Append(text.Substring(start, Math.Min(4, text.Length - start)));
            }
            Check.Bytes(data, Tessora.Base32DecodeLenient(grouped.ToString()),
                        "lower case Base32 of " + length + " bytes in groups of 4");
        }
    }

    private static void RejectedArguments()
    {
        Action[] nulls =
        {
            delegate { Tessora.Base64Encode((byte[])null, 76, "\r\n"); },
            delegate { Tessora.Base32Encode((string)null, 8, "\n"); },
            delegate { Tessora.Base64UrlEncode((byte[])null, false); },
            delegate { Tessora.Base64Decode(null, true); },
            delegate { Tessora.Base32Decode(null, true); },
            delegate { Tessora.Base64UrlDecode(null); },
            delegate { Tessora.Base32DecodeLenient(null); },
        };
        for (int i = 0; i < nulls.Length; ++i)
        {
            Check.Throws<ArgumentNullException>(nulls[i], "null argument, call " + i);
        }
        // A position counts in the text as given, white space included; a
        // non-ASCII letter is not folded into an ASCII one.
        object[][] rows =
        {
            new object[] { "Zm9v\r\n\u00e9", 6 },
            new object[] { "jbsw y3dp \u0131", 10 },
            new object[] { "jbsw \u017f", 5 },
            new object[] { "ab \0cd", 3 },
        };
        foreach (object[] row in rows)
        {
            string text = (string)row[0];
            string where = "at position " + row[1];
            ArgumentException e = Check.Throws<ArgumentException>(delegate
            {
                if (text.StartsWith("Zm9v"))
                {
                    Tessora.Base64Decode(text, true);
                }
                else
                {
                    Tessora.Base32DecodeLenient(text);
                }
            }, Check.Quote(text));
            Check.True(e.Message.Contains(where), Check.Quote(text) + ": the error says " + where + ": " + e.Message);
        }
    }
}
