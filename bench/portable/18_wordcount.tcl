# word count: a text of n words drawn from seven, split at blanks and counted in
# an array; the result is the number of distinct words and two of the counts
# (the index is bracketed in full: Vexa ranks "%" with "+")
set n 100000
set vocabulary {the quick brown fox jumps over lazy}
set text the
set i 1
while {[expr {$i < $n}]} {
    append text " " [lindex $vocabulary [expr {($i * 3 + ($i % 5)) % 7}]]
    incr i
}
foreach w [split $text " "] {
    if {[info exists count($w)]} {
        incr count($w)
    } else {
        set count($w) 1
    }
}
set _ "[array size count] $count(the) $count(fox)"
