#!/bin/bash
# Compiler and linker launcher of the shipped build: runs COMMAND with every path below SOURCE_DIR
# written relative to the build folder (RELATIVE, e.g. ".."), so that the command lines the
# compiler and the linker record in the debug information (Kestrova.pdb) name no checkout folder.
#   relative-paths.sh SOURCE_DIR RELATIVE COMMAND [ARGUMENTS...]
source_dir=$1 relative=$2
shift 2
arguments=()
for argument in "$@"; do
  arguments+=("${argument//"$source_dir/"/"$relative/"}")
done
exec "${arguments[@]}"
