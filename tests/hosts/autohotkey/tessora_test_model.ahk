; A slow, plain model of the two codecs, written from RFC 4648 and the
; library's lenient reading rather than from the module: the suite compares
; the module's results with it on inputs too many to list by hand.
;
; Each symbol adds its value, bits at a time, to a running number; whenever
; 8 bits have gathered, they are a byte, dropped when the symbol that
; completed it is "=". Symbols outside the alphabet, "=" too, add the value 0.

class Model {
    static Base64 := {alphabet: "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", bits: 6, period: 4,
        completing: [1, 2, 3]}
    static Base32 := {alphabet: "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", bits: 5, period: 8,
        completing: [1, 3, 4, 6, 7]}

    static Decode(codec, text) {
        bytes := []
        pending := 0, gathered := 0
        loop parse text {
            index := InStr(codec.alphabet, A_LoopField, true)
            pending := (pending << codec.bits) | (index ? index - 1 : 0)
            gathered += codec.bits
            if gathered >= 8 {
                gathered -= 8
                if A_LoopField != "="
                    bytes.Push((pending >> gathered) & 0xFF)
                pending &= (1 << gathered) - 1
            }
        }
        return bytes
    }

    ; The decoded length by position alone: one byte for each symbol whose
    ; index k (from 0), taken modulo the period, is one that completes a byte,
    ; unless that symbol is "=".
    static DecodedLength(codec, text) {
        count := 0
        loop parse text {
            k := A_Index - 1
            for remainder in codec.completing {
                if Mod(k, codec.period) = remainder && A_LoopField != "="
                    count += 1
            }
        }
        return count
    }

    ; Padded to a whole group, as the library's encoders write it.
    static Encode(codec, values) {
        text := ""
        pending := 0, gathered := 0
        for value in values {
            pending := (pending << 8) | value
            gathered += 8
            while gathered >= codec.bits {
                gathered -= codec.bits
                text .= SubStr(codec.alphabet, ((pending >> gathered) & ((1 << codec.bits) - 1)) + 1, 1)
            }
            pending &= (1 << gathered) - 1
        }
        if gathered
            text .= SubStr(codec.alphabet, ((pending << (codec.bits - gathered)) & ((1 << codec.bits) - 1)) + 1, 1)
        while Mod(StrLen(text), codec.period)
            text .= "="
        return text
    }
}
