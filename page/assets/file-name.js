// A file's name on one line of a list: a long name is cut in its middle, so
// that its end, which tells one file from the next, stays in sight.

// Characters at the end of a name that stay in sight however long it is:
// enough for "approved (3).pdf".
const NAME_END_LENGTH = 16;

// An empty name of the list's own class (say 'upload-name'); its two parts
// take that class with '-start' and '-end'.
export function createFileName(className) {
  const part = (suffix) => {
    const element = document.createElement('span');
    element.className = `${className}${suffix} file-name${suffix}`;
    return element;
  };
  const name = part('');
  name.append(part('-start'), part('-end'));
  return name;
}

// The style sheet cuts the start part short when the name does not fit.
// The tooltip says where the file is, for files whose names are the same.
export function showFileName(nameElement, name, tooltip) {
  const characters = Array.from(name);
  let cut = Math.max(0, characters.length - NAME_END_LENGTH);
  // A space at the cut goes with the start, which hides it when cut short:
  // "report…approved", not "report… approved".
  while (cut < characters.length && /\s/.test(characters[cut])) cut += 1;
  const [start, end] = nameElement.children;
  start.textContent = characters.slice(0, cut).join('');
  end.textContent = characters.slice(cut).join('');
  nameElement.title = tooltip;
}
