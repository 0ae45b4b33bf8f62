function App(props) {
  return <div title="it's">{props.x}</div>;
}
render(<App x={1} />, root);
function after() { var y = 1; }
if (a < b) { var z = 2; }
