; Timing and reporting for the benchmarks of hosts/Tessora.ahk.

Out(line) => FileAppend(line "`n", "*", "UTF-8")

; An error nothing catches would otherwise wait in a dialog.
OnError((thrown, mode) => (Out("uncaught " Type(thrown) ": " thrown.Message " (line " thrown.Line ")"), ExitApp(2)))

; Milliseconds from QueryPerformanceCounter.
Milliseconds() {
    static frequency := 0
    if !frequency
        DllCall("kernel32\QueryPerformanceFrequency", "Int64*", &frequency)
    counter := 0
    DllCall("kernel32\QueryPerformanceCounter", "Int64*", &counter)
    return counter * 1000 / frequency
}

; The median time of action over runs, after one untimed run. An action
; that throws (an older module refusing zeros, say) gives the error instead.
Median(action, runs) {
    try {
        action()
    } catch Any as thrown {
        return thrown.Message
    }
    times := []
    loop runs {
        start := Milliseconds()
        action()
        times.Push(Milliseconds() - start)
    }
    ; Insertion sort: a handful of numbers.
    loop times.Length - 1 {
        i := A_Index + 1, value := times[i]
        while i > 1 && times[i - 1] > value
            times[i] := times[i - 1], i -= 1
        times[i] := value
    }
    return times[(runs + 1) // 2]
}

RandomData(count, zeros) {
    data := Buffer(count)
    loop count // 4
        NumPut("UInt", Random(0, 0xFFFFFFFF), data, (A_Index - 1) * 4)
    loop Mod(count, 4)
        NumPut("UChar", Random(0, 255), data, count - A_Index)
    offset := 0
    while !zeros && offset < count
            && (found := DllCall("msvcrt\memchr", "Ptr", data.Ptr + offset, "Int", 0, "UPtr", count - offset, "Cdecl Ptr")) {
        NumPut("UChar", Random(1, 255), found)
        offset := found - data.Ptr + 1
    }
    return data
}

Figure(milliseconds, size, baseline) {
    if !IsNumber(milliseconds)
        return Format("{:-44}", "(" SubStr(milliseconds, 1, 40) ")")
    return Format("{:9.2f} ms {:8.1f} MB/s {:6.2f}x", milliseconds, size / milliseconds / 1000,
        IsNumber(baseline) ? milliseconds / baseline : 0)
}
