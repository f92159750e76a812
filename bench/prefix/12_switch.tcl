set n 200000
set op add
set s 0
set i 0
while {< $i $n} {
    switch $op {
        add {set s [+ $s 3]; set op sub}
        sub {set s [- $s 1]; set op mul}
        mul {set s [+ $s 2]; set op nop}
        nop {set op xor}
        default {set s [+ $s 1]; set op add}
    }
    set i [+ $i 1]
}
set _ $s
