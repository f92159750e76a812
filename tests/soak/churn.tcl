# A million commands of everyday work: procedure calls, array elements, lists,
# dictionaries and strings, made and dropped again and again. Resident memory
# is taken where the second half starts and at the end; the script ends with
# status 0 only when it grew by at most 2 MB.
proc square {x} { return [* $x $x] }
proc word_of {n} { return "w[% $n 97]" }
proc pass {rounds} {
  set i 0
  while {< $i $rounds} {
    set v [square $i]
    set a([% $i 50]) [word_of $v]
    set l [list $i $v x y z]
    lappend l [llength $l]
    set l [lrange $l 1 end]
    dict set d k[% $i 20] $v
    set s [string repeat x [% $i 30]]
    append s [string toupper abc] [string length $s]
    set s [string range $s 1 end]
    set parts [split "$i,$v,[word_of $i]" ,]
    set joined [join $parts -]
    foreach p $parts { set last $p }
    set f [format "%05d %s" $i $joined]
    catch { error "failed $i" } message
    set got [dict get $d k[% $i 20]]
    if {== [% $i 1000] 999} { unset a; unset d; set s "" }
    incr i
  }
}
set rounds 10420
pass $rounds
set before [cmdcount]
set start [mem_used]
pass $rounds
set done [- [cmdcount] $before]
set grown [- [mem_used] $start]
puts "second half: $done commands, resident memory grew by $grown bytes"
if {> $grown 2097152} { error "resident memory grew by $grown bytes" }
