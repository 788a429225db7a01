# Page faults of one run of a program: python3 faults.py PROGRAM ARGS...
# The child is spawned without a copy of this process's memory, so that
# its count holds nothing but the program's own first touches.
import os
import sys

null = [(os.POSIX_SPAWN_OPEN, fd, "/dev/null", os.O_WRONLY, 0) for fd in (1, 2)]
pid = os.posix_spawn(sys.argv[1], sys.argv[1:], os.environ, file_actions=null)
_, status, usage = os.wait4(pid, 0)
print(usage.ru_minflt + usage.ru_majflt)
