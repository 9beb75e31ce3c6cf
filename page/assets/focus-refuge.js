// Where the keyboard focus goes when the control that has it disappears.
// Left to itself, the browser hands it to the page's body, and the next Tab
// starts again from the top of the page; the drop zone, the upload view's
// main control, takes it instead, unless a nearer control is given.
const dropZone = () => document.getElementById('drop-zone');

export function moveFocusOutOf(element, refuge = dropZone()) {
  if (element.contains(document.activeElement)) refuge.focus();
}

export function setHiddenKeepingFocus(element, hidden, refuge = dropZone()) {
  if (hidden) moveFocusOutOf(element, refuge);
  element.hidden = hidden;
}
