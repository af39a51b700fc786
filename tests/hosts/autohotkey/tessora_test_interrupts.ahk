; A timer that calls Tessora while another call of the same pair is between
; the library's return and the copy of its result. The library frees the
; result of a call when the next call of its pair returns, so an interrupting
; call leaves the first one copying freed memory: wrong bytes for a small
; result, an access violation for a large one.
;
; AutoHotkey starts a due timer only between two lines, and only when it
; checks its messages, every few milliseconds of running lines. A real call
; returns too fast for that to be likely; so a test entry stands in for the
; library's: it calls the real function, sets the timer and then runs lines
; for 50 ms, the way a slow library call followed by the module's next lines
; would. The callback runs on the calling thread ("F"), so the module's
; Critical applies to its lines as it would to the module's own.

class Interrupter {
    static Armed := false
    static Trace := []
    static Real := 0
    static Work := ""
    static Spins := 0

    static Entry(argument) {
        result := DllCall(this.Real, "Ptr", argument, "Ptr")
        if this.Armed {
            this.Armed := false
            SetTimer(ObjBindMethod(this, "Interrupt"), -1)
            start := A_TickCount
            while A_TickCount - start < 50
                this.Spins += 1
            this.Trace.Push("returned")
        }
        return result
    }

    static Interrupt() {
        this.Trace.Push(["timer", this.Work.Call()])
    }
}

TestInterrupts() {
    ; entry, call, the timer's call and its expected result: the outer call
    ; is checked against bytes it was made from.
    small := BufferOf([0x66, 0x6F, 0x6F, 0x62, 0x61, 0x72, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21])
    large := RandomBytes(1 << 20)
    cases := []
    for data in [small, large] {
        text64 := Tessora.Base64EncodeBuffer(data), text32 := Tessora.Base32EncodeBuffer(data)
        cases.Push(
            ["GetBase64Decode", data.Size, Tessora.Base64DecodeBuffer.Bind(Tessora, text64), data,
                () => Tessora.Base64Decode("eHl6"), "xyz"],
            ["GetBase32Decode", data.Size, Tessora.Base32DecodeBuffer.Bind(Tessora, text32), data,
                () => Tessora.Base64Decode("eHl6"), "xyz"],
            ["GetBase64Encode", data.Size, Tessora.Base64EncodeBuffer.Bind(Tessora, data), text64,
                () => Tessora.Base32Encode("xyz"), "PB4XU==="],
            ["GetBase32Encode", data.Size, Tessora.Base32EncodeBuffer.Bind(Tessora, data), text32,
                () => Tessora.Base64Encode("xyz"), "eHl6"])
    }
    for row in cases {
        name := row[1] " of " row[2] " bytes interrupted by a timer"
        entries := Tessora.Entries
        entry := CallbackCreate(ObjBindMethod(Interrupter, "Entry"), "F", 1)
        Interrupter.Real := entries[row[1]]
        Interrupter.Trace := []
        Interrupter.Work := row[5]
        entries[row[1]] := entry
        try {
            Interrupter.Armed := true
            try {
                result := row[3]()
                Interrupter.Trace.Push("outer")
                Suite.Check(name ": the result", result is Buffer ? SameBytes(result, row[4]) : result == row[4],
                    "got " Show(result) ", expected " Show(row[4]))
            } catch Any as thrown {
                Interrupter.Trace.Push("outer")
                Suite.Fail(name, "the call threw " Type(thrown) ": " thrown.Message)
            }
            ; Now the timer may run.
            start := A_TickCount
            while Interrupter.Trace.Length < 3 && A_TickCount - start < 2000
                Sleep(10)
            timer := "(the timer did not run)"
            for event in Interrupter.Trace {
                if event is Array
                    timer := event[2]
            }
            ; The timer may run as soon as the method has copied the result,
            ; before the line after the call, but not before the copy.
            Suite.Check(name ": the timer waits for the call", Interrupter.Trace.Length = 3 && Interrupter.Trace[1] == "returned",
                "events in order: " ListOf(Interrupter.Trace))
            Suite.Equal(name ": the timer's result", timer, row[6])
        } finally {
            entries[row[1]] := Interrupter.Real
            CallbackFree(entry)
        }
    }

    ; The caller's own Critical setting, its message-check interval
    ; included, comes back after calls of each kind.
    for setting in ["On", "Off", 30, -1] {
        Critical(setting)
        before := A_IsCritical
        Tessora.Base64Decode("Zm9v")
        Tessora.Base32Encode("foo")
        Tessora.Base64EncodeBuffer(BufferOf([0, 1, 0]))
        after := A_IsCritical
        Critical("Off")
        Suite.Equal("Critical " setting " is kept through calls", after, before)
    }
    Critical("Off")
}

ListOf(items) {
    listed := ""
    for item in items
        listed .= (A_Index > 1 ? ", " : "") (item is Array ? item[1] " " Show(item[2]) : item)
    return listed
}
