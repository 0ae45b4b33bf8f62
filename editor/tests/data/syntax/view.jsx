export default function List({ items }) {
  const el = <div className="list" id='x'>
    {items.map(i => <Item key={i.id} {...i} />)}
    <p>Text &amp; more</p>
    <>fragment</>
  </div>;
  return a < b ? el : null;
}
