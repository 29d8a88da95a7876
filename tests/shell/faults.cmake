# Saves on a full disk, into a read-only or a vanished directory; files cut short or changing
# while they are read.
korvan_test(save_faults_test SOURCES save_faults_test.cpp LIBS korvan_shell)
korvan_test(cut_short_test SOURCES cut_short_test.cpp LIBS korvan_shell)
