#!/usr/bin/env python3
"""Prints, as JSON, what a reader sees of a PDF's interactive structure, with
object numbers replaced by page positions so that a file and its rewritten copy
compare equal: outlines, form fields, page labels, annotations per page and the
catalog's entries. Reads through qpdf (with the empty password).

  pdf_structure.py FILE            prints the summary
  pdf_structure.py FILE COPY       prints the differences; exit 1 when there are some
"""
import difflib, json, subprocess, sys


def qpdf_json(path, *keys):
    args = ['qpdf', '--json=2', '--password=']
    for key in keys:
        args.append('--json-key=' + key)
    out = subprocess.run(args + [path], stdout=subprocess.PIPE, check=True).stdout
    return json.loads(out)


def summary(path):
    doc = qpdf_json(path, 'outlines', 'acroform', 'pagelabels', 'pages', 'qpdf')
    objects = doc['qpdf'][1]
    page_of = {p['object']: p['pageposfrom1'] for p in doc['pages']}

    def value(ref_or_value):
        if isinstance(ref_or_value, str) and ref_or_value.endswith(' R'):
            return objects.get('obj:' + ref_or_value, {}).get('value')
        return ref_or_value

    def normal(v, depth=0):
        """A value with references to pages as page numbers and other references followed."""
        if depth > 6:
            return '...'
        if isinstance(v, str) and v.endswith(' R'):
            if v in page_of:
                return 'page %d' % page_of[v]
            target = objects.get('obj:' + v, {})
            if 'stream' in target:
                return 'stream'
            return normal(target.get('value'), depth + 1)
        if isinstance(v, dict):
            return {k: normal(x, depth + 1) for k, x in v.items() if k not in ('/Parent', '/P', '/Length')}
        if isinstance(v, list):
            return [normal(x, depth + 1) for x in v]
        if isinstance(v, float):
            return round(v, 4)
        return v

    root = value(objects['trailer']['value']['/Root'])

    def named_destinations(root):
        """Every named destination: the /Dests name tree under /Names, and the old /Dests dictionary."""
        found, nodes = {}, []
        names = value(root.get('/Names')) or {}
        if names.get('/Dests'):
            nodes.append(value(names['/Dests']))
        while nodes:
            node = nodes.pop() or {}
            pairs = value(node.get('/Names')) or []
            for i in range(0, len(pairs) - 1, 2):
                found[pairs[i]] = value(pairs[i + 1])
            nodes.extend(value(k) for k in value(node.get('/Kids')) or [])
        for key, dest in (value(root.get('/Dests')) or {}).items():
            found['u:' + key[1:]] = value(dest)
        return found

    destinations = named_destinations(root)

    def outline_page(item):
        """The page an outline item leads to, following named destinations and /GoTo actions."""
        entry = value(item['object']) or {}
        dest = entry.get('/Dest')
        action = value(entry.get('/A')) or {}
        if dest is None and action.get('/S') == '/GoTo':
            dest = action.get('/D')
        dest = value(dest)
        if isinstance(dest, str):
            dest = destinations.get(dest if dest.startswith('u:') else 'u:' + dest.lstrip('/'))
        if isinstance(dest, dict):
            dest = value(dest.get('/D'))
        if isinstance(dest, list) and dest:
            return page_of.get(dest[0])
        return None

    def strip_outline(item):
        return {'title': item.get('title'), 'page': outline_page(item),
                'kids': [strip_outline(k) for k in item.get('kids', [])]}

    annotations = []
    for page in doc['pages']:
        annots = value(value(page['object']).get('/Annots')) or []
        annotations.append([normal(a) for a in annots])

    fields = [{k: f.get(k) for k in ('fullname', 'fieldtype', 'fieldflags', 'value', 'defaultvalue',
                                      'pageposfrom1', 'alternativename', 'choices')}
              for f in doc['acroform']['fields']]
    catalog = {k: normal(v) for k, v in root.items()
               if k not in ('/Pages', '/Outlines', '/AcroForm', '/Metadata', '/Perms', '/Version')}
    return json.dumps({'outlines': [strip_outline(o) for o in doc['outlines']], 'fields': fields,
                       'pagelabels': doc['pagelabels'], 'annotations': annotations, 'catalog': catalog},
                      indent=1, sort_keys=True, ensure_ascii=False)


if __name__ == '__main__':
    if len(sys.argv) == 2:
        print(summary(sys.argv[1]))
        sys.exit(0)
    before, after = summary(sys.argv[1]).splitlines(), summary(sys.argv[2]).splitlines()
    diff = list(difflib.unified_diff(before, after, sys.argv[1], sys.argv[2], lineterm='', n=2))
    print('\n'.join(diff[:200]))
    sys.exit(1 if diff else 0)
