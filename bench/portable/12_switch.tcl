# switch: dispatch on a word, five cases with the last by default; each case
# names the next, so every case and the default are reached in turn
set n 200000
set op add
set s 0
set i 0
while {[expr {$i < $n}]} {
    switch $op {
        add {incr s 3; set op sub}
        sub {incr s -1; set op mul}
        mul {incr s 2; set op nop}
        nop {set op xor}
        default {incr s; set op add}
    }
    incr i
}
set _ $s
