#!/usr/bin/python3
"""Make many-objects-quarter.pdf: the generator of many-objects.pdf with a
quarter of its pages, to check that loading grows linearly with the objects.

  make-quarter-input.py GENERATOR OUTPUT
"""
import importlib.util, sys

module_spec = importlib.util.spec_from_file_location('make_inputs', sys.argv[1])
make_inputs = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(make_inputs)
make_inputs.many_objects(sys.argv[2], pages=25_000)
