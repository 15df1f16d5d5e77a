// Validates each CycloneDX JSON file against the schema of the CycloneDX version
// it declares; prints the schema's complaints and exits 1 on any.
const fs = require('fs');
const { Validation } = require('@cyclonedx/cyclonedx-library');

async function main(files) {
  let failed = false;
  for (const file of files) {
    const text = fs.readFileSync(file, 'utf8');
    const version = JSON.parse(text).specVersion;
    const validator = new Validation.JsonStrictValidator(version);
    const errors = await validator.validate(text);
    if (errors === null) {
      console.log(`${file}: valid CycloneDX ${version}`);
    } else {
      failed = true;
      console.log(`${file}: not valid CycloneDX ${version}`);
      console.log(JSON.stringify(errors, null, 2));
    }
  }
  return failed ? 1 : 0;
}

main(process.argv.slice(2)).then((code) => process.exit(code), (error) => {
  console.error(`sbom validation: ${error.message}`);
  process.exit(1);
});
